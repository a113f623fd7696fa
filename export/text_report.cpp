/*
 * Builds the plain-text report: the title line, a 58-character rule and an empty line, then one CR
 * LF line per field made of its caption, cell text and unit.
 */
#include "export/text_report.h"

#include "decoding/field_catalogue.h"

namespace orvante::exports {

std::string TextReport(const presentation::CellTexts& cells) {
  std::string report = kReportTitleLine;
  report += "\r\n";
  report.append(58, '=');
  report += "\r\n\r\n";
  for (decoding::FieldIndex field = 0; field < decoding::FieldCount; ++field) {
    report += decoding::FieldCaption(field);
    report += ": ";
    report += cells[static_cast<std::size_t>(field)];
    report += ' ';
    report += decoding::UnitLabel(field);
    report += "\r\n";
  }
  return report;
}

}  // namespace orvante::exports
