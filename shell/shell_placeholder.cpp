// The roads of a frame and the configuration reader live here.
