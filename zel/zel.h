#ifndef ZEL_ZEL_H
#define ZEL_ZEL_H

// Umbrella header: every public header of the library.

#include "zel/export.h"

#include "zel/bulkview/accessors/memory_accessor.h"
#include "zel/bulkview/buffer_handle.h"
#include "zel/bulkview/i_buffer_accessor.h"
#include "zel/bulkview/typed_2d_view.h"
#include "zel/bulkview/typed_3d_view.h"
#include "zel/bulkview/typed_view_base.h"
#include "zel/bulkview/view_base.h"
#include "zel/bulkview/view_exceptions.h"
#include "zel/converters/composite_converter.h"
#include "zel/converters/value_converter_factory.h"
#include "zel/foundation/arrays/array_const_ref.h"
#include "zel/foundation/arrays/array_ref.h"
#include "zel/foundation/arrays/shared_array.h"
#include "zel/foundation/buffers/shared.h"
#include "zel/foundation/buffers/shared_buffer.h"
#include "zel/foundation/exceptions/cloneable_exception.h"
#include "zel/foundation/exceptions/cloneable_exception_base.h"
#include "zel/foundation/exceptions/cloned_exception.h"
#include "zel/foundation/exceptions/memory_exception.h"
#include "zel/foundation/exceptions/nested_exception.h"
#include "zel/foundation/exceptions/simple_exception.h"
#include "zel/foundation/geometry/closed_range.h"
#include "zel/foundation/geometry/extent_impl.h"
#include "zel/foundation/geometry/extent_k.h"
#include "zel/foundation/geometry/fixed_vector.h"
#include "zel/foundation/geometry/int1.h"
#include "zel/foundation/geometry/open_ended_range.h"
#include "zel/foundation/hasher.h"
#include "zel/foundation/i_value_converter.h"
#include "zel/foundation/indexset/index_set.h"
#include "zel/foundation/scale_offset.h"
#include "zel/foundation/threading/lightweight_mutex.h"
#include "zel/foundation/threading/mutex.h"
#include "zel/foundation/type_register.h"
#include "zel/foundation/zel_enums.h"

#endif
