# Turns the window benches' calls into the names the window had before the station object
# (commit af62ddc and near it), so that one harness measures both builds.
s|#include "shell/tests/station_test_access.h"|#include "presentation/app_state.h"|
s|window\.live()\.OnBytes(|window.live().road().OnBytes(|
s|window\.controls()\.tabs->setCurrentIndex(3);|window.FlushDump(); window.controls().SSTab1->setCurrentIndex(3);|
s|dump_box|Text5|g
s|shell::Station& station = window\.station();|presentation::AppState\& station = window.state();|
s|window\.live()\.client()|window.live().Winsock1()|
s|station\.history()\.Count()|station.history.Count()|g
s|window\.station()\.history()\.Count()|window.state().history.Count()|g
s|shell::History(program\.station)|program.station.history|
s|controls()\.open_server_log|controls().MnuOpenServerLog|
s|controls()\.open_kiss_file|controls().MnuOpenKISSFile|
