// Must not compile: the library builds no typed view of int samples. The
// test that compiles it expects the message of the view's static assertion.

#include "zel/bulkview/typed_2d_view.h"

int main()
{
    Kova::Tirsel::Zel::BulkView::Typed2dRoView<int> view;
    return view.isNull() ? 0 : 1;
}
