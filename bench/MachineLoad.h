#pragma once

#include <QString>

// What else the machine is doing, for a benchmark to print beside its
// figures: the load averages as the system gives them, "?" where it does
// not.
class MachineLoad final
{
public:
    MachineLoad() = delete;

    static QString averages();
};
