// Foundation may not reach up to the views.
#include "zel/bulkview/view.h"
