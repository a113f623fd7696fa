'use strict';
// The station's page: the report and the newest record arrive as Server-Sent Events from
// /api/events; the plot reads /api/series again every half minute.

const $ = (id) => document.getElementById(id);
const plotColours = ['#1f6fd1', '#d1491f', '#2c9a3c', '#8a3fc2'];
const valueCells = [];
let captions = [];
let serverOffset = 0; // the server's clock minus ours, in seconds

function el(tag, cls, text) {
  const e = document.createElement(tag);
  if (cls) e.className = cls;
  if (text !== undefined) e.textContent = text;
  return e;
}

function age(seconds) {
  if (seconds === null || seconds === undefined) return 'no frame yet';
  if (seconds < 120) return seconds + ' s ago';
  if (seconds < 7200) return Math.round(seconds / 60) + ' min ago';
  return Math.round(seconds / 3600) + ' h ago';
}

function bytes(n) {
  if (n === null || n === undefined) return '-';
  if (n < 1024) return n + ' B';
  if (n < 1048576) return (n / 1024).toFixed(1) + ' KB';
  return (n / 1048576).toFixed(1) + ' MB';
}

function stateClass(state) {
  return state ? state.replace(' ', '-') : '';
}

function showStation(s) {
  serverOffset = s.now - Date.now() / 1000;
  const body = $('servers').tBodies[0];
  body.replaceChildren();
  for (const server of s.servers) {
    const row = el('tr');
    const name = server.server ? server.server + (server.port !== null ? ':' + server.port : '') : '(none)';
    row.append(el('td', '', name), el('td', '', server.state),
               el('td', 'age', age(server.last_frame_age)), el('td', '', String(server.received)));
    if (server.last_failure) row.title = server.last_failure;
    body.append(row);
  }
  const f = s.frames;
  const facts = [
    ['Frames', f.received + ' received, ' + f.decoded + ' decoded, ' + f.wrong_length + ' wrong length'],
    ['Frames per minute', f.frames_per_minute.toFixed(1)],
    ['Last frame', f.last_frame ? f.last_frame + ' (' + age(f.last_frame_age) + ')' : 'no frame yet'],
    ['Capture file', s.capture.path ? s.capture.path + ' (' + bytes(s.capture.size) + ')' : '-'],
    ['Archive', s.archive.path ? s.archive.path + ' (' + bytes(s.archive.size) + ', ' +
      (s.archive.frames === null ? '?' : s.archive.frames) + ' frames)' : 'none'],
    ['Sharing', s.sharing.on ? s.sharing.outbox + ' in the outbox, ' + s.sharing.delivered +
      ' delivered (' + s.sharing.delivered_today + ' today)' : (s.sharing.requested ? 'off: ' +
      s.sharing.problems.join('; ') : 'off')],
  ];
  if (s.capture.error) facts.push(['Capture problem', s.capture.error]);
  if (s.archive.problem) facts.push(['Archive problem', s.archive.problem]);
  if (s.sharing.paused) facts.push(['Sharing paused', s.sharing.paused]);
  const dl = $('facts');
  dl.replaceChildren();
  for (const [k, v] of facts) dl.append(el('dt', '', k), el('dd', '', v));
  const limits = $('limits');
  limits.replaceChildren();
  if (s.limits !== null) {
    limits.append(el('h2', '', 'Limits out of range'));
    if (s.limits.length === 0) limits.append(el('p', 'green', 'every field within its limits'));
    for (const out of s.limits) limits.append(el('div', stateClass(out.state), out.caption + ': ' + out.state));
  }
}

function buildValues(fields) {
  const grid = $('values');
  grid.replaceChildren();
  valueCells.length = 0;
  captions = fields.map((f) => f.caption);
  for (const f of fields) {
    const row = el('div', 'field');
    const text = el('span', 'text');
    row.append(el('span', 'index', String(f.index)), el('span', 'caption', f.caption), text,
               el('span', 'unit', f.unit));
    grid.append(row);
    valueCells.push({row, text});
  }
  const select = $('plot-fields');
  if (select.options.length === 0) {
    fields.forEach((f, i) => select.append(new Option(i + ' ' + f.caption, String(i), false, i === 0)));
    select.addEventListener('change', drawPlot);
    drawPlot();
  }
}

function showLatest(latest) {
  const r = latest.record;
  if (!r) return;
  if (valueCells.length !== r.fields.length) buildValues(r.fields);
  $('rx-time').textContent = r.rx_time;
  $('obc-time').textContent = r.obc_time;
  // New records reach the plot every few seconds.
  if (Date.now() - lastPlot > 2000) drawPlot();
  r.fields.forEach((f, i) => {
    const cell = valueCells[i];
    cell.text.textContent = f.text;
    cell.row.className = 'field' + (f.state && f.state !== 'green' ? ' ' + stateClass(f.state) : '');
  });
}

async function getJson(path) {
  const answer = await fetch(path, {cache: 'no-store'});
  return answer.json();
}

let lastPlot = 0;

function drawPlot() {
  lastPlot = Date.now();
  const chosen = Array.from($('plot-fields').selectedOptions).slice(0, plotColours.length)
    .map((o) => Number(o.value));
  const hours = Number($('plot-hours').value);
  const canvas = plotCanvas();
  const to = new Date(Date.now() + serverOffset * 1000);
  const from = new Date(to.getTime() - hours * 3600000);
  // The span ends at the server's now, which the clock here may be a little behind.
  const query = (f) => '/api/series?field=' + f + '&from=' + from.toISOString() +
    '&points=' + canvas.width * 2;
  Promise.all(chosen.map((f) => getJson(query(f)))).then((series) => {
    paintPlot(canvas, series, from.getTime() / 1000, to.getTime() / 1000);
    const note = series.find((s) => s.problem);
    $('plot-note').textContent = note ? note.problem : '';
  }).catch((e) => { $('plot-note').textContent = String(e); });
}

// The plot's canvas is made with the first plot, after the page's first paint, which it
// would otherwise hold up.
function plotCanvas() {
  let canvas = $('plot-canvas');
  if (!canvas) {
    canvas = el('canvas');
    canvas.id = 'plot-canvas';
    canvas.width = 760;
    canvas.height = 300;
    $('plot-area').replaceWith(canvas);
  }
  return canvas;
}

function paintPlot(canvas, series, from, to) {
  const g = canvas.getContext('2d');
  const w = canvas.width, h = canvas.height, left = 56, bottom = 22, top = 8, right = 8;
  g.clearRect(0, 0, w, h);
  let lo = Infinity, hi = -Infinity;
  for (const s of series) for (const [, v] of s.points) if (v !== null) { lo = Math.min(lo, v); hi = Math.max(hi, v); }
  if (lo === Infinity) { lo = 0; hi = 1; }
  if (lo === hi) { lo -= 1; hi += 1; }
  const x = (t) => left + (t - from) / (to - from) * (w - left - right);
  const y = (v) => top + (hi - v) / (hi - lo) * (h - top - bottom);
  g.strokeStyle = '#c9ced6'; g.fillStyle = '#5a6272'; g.font = '11px sans-serif';
  g.beginPath();
  for (let i = 0; i <= 4; ++i) {
    const v = lo + (hi - lo) * i / 4, yy = Math.round(y(v)) + 0.5;
    g.moveTo(left, yy); g.lineTo(w - right, yy);
    g.fillText(Number(v.toPrecision(6)).toString(), 2, yy + 4);
  }
  for (let i = 0; i <= 6; ++i) {
    const t = from + (to - from) * i / 6, xx = Math.round(x(t)) + 0.5;
    g.moveTo(xx, top); g.lineTo(xx, h - bottom);
    g.fillText(new Date(t * 1000).toISOString().substring(11, 16), xx - 14, h - 6);
  }
  g.stroke();
  const legend = $('plot-legend');
  legend.replaceChildren();
  series.forEach((s, i) => {
    g.strokeStyle = plotColours[i]; g.lineWidth = 1.5;
    g.beginPath();
    let drawing = false;
    for (const [t, v] of s.points) {
      if (v === null) { drawing = false; continue; }
      if (drawing) g.lineTo(x(t), y(v)); else g.moveTo(x(t), y(v));
      drawing = true;
    }
    g.stroke();
    if (s.points.length < 60) {
      // Few samples: each one is marked, a lone sample too.
      g.fillStyle = plotColours[i];
      for (const [t, v] of s.points) if (v !== null) g.fillRect(x(t) - 2, y(v) - 2, 4, 4);
    }
    const item = el('span', '', '\u25a0 ' + s.caption + (s.unit ? ' [' + s.unit + ']' : '') + ' (' + s.samples + ' samples)');
    item.style.color = plotColours[i];
    legend.append(item);
  });
}

function listen() {
  const events = new EventSource('/api/events');
  events.addEventListener('open', () => { $('live').textContent = 'live'; $('live').className = 'on'; });
  events.addEventListener('error', () => { $('live').textContent = 'reconnecting'; $('live').className = 'off'; });
  events.addEventListener('station', (e) => showStation(JSON.parse(e.data)));
  events.addEventListener('latest', (e) => showLatest(JSON.parse(e.data)));
}

async function start() {
  showStation(await getJson('/api/station'));
  showLatest(await getJson('/api/latest'));
  listen();
  $('plot-hours').addEventListener('change', drawPlot);
  drawPlot();
  setInterval(drawPlot, 30000);
}

// The page's frame is painted first; the report, the values and the plot follow it.
requestAnimationFrame(() => setTimeout(start, 0));
