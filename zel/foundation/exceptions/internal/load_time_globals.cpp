// The load-time globals of the exception framework, in the order they are
// built at load: the (empty) handler list of ClonedException, then the text
// "Access violation". Both are destroyed at unload, in reverse order. They
// stay together here so that the order of construction is this file's order.

#include "zel/foundation/exceptions/internal/load_time_globals.h"
#include "zel/foundation/exceptions/cloned_exception.h"

namespace Kova::Tirsel::Zel::Exceptions {

std::vector<ClonedException::ExceptionHandler> ClonedException::ex_handlers_;

const std::string Internal::accessViolationText("Access violation");

}
