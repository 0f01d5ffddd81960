// A small host program: it uses only the public interface of libzel.so.
#include "zel/zel.h"

#include <iostream>

int main()
{
    std::cout << "Zel example\n";
    return 0;
}
