// A host program that includes the umbrella header and calls into the
// installed library.
#include "zel/zel.h"

#include <iostream>

int main()
{
    std::cout << "host linked against the installed library\n";
    return 0;
}
