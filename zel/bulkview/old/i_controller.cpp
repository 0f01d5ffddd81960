/*
 * Defines the defaulted constructor and virtual destructor in one translation unit.
 */
#include "zel/bulkview/old/i_controller.h"

namespace Kova::Tirsel::Zel::BulkView::Old {

IController::IController() = default;

IController::~IController() = default;

}
