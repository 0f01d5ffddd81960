// A host program that includes the umbrella header and calls into the
// installed library: the exception's constructor, message and clone live in
// libzel.so.
#include "zel/zel.h"

#include <iostream>
#include <string>

int main()
{
    namespace Ex = Kova::Tirsel::Zel::Exceptions;
    try {
        throw Ex::NotImplementedException("host check");
    } catch (const Kova::Tirsel::Zel::ICloneableException& e) {
        const auto copy = e.clone();
        if (std::string(copy->what()) != "Not implemented: host check") {
            std::cerr << "unexpected message: " << copy->what() << "\n";
            return 1;
        }
    }
    std::cout << "host linked against the installed library\n";
    return 0;
}
