#include "session/Cconsole_gate.h"

#include <iostream>

Cconsole_gate::Cconsole_gate(bool open) : sink(), previous(open ? nullptr : std::cout.rdbuf(&sink)) {}

Cconsole_gate::~Cconsole_gate()
{
    if (previous)
        std::cout.rdbuf(previous);
}
