// The fixture's meta-object lives here, once for every suite that starts from it.
#include "gui_fixture.h"
