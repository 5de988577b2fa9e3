#pragma once

#include <QString>

namespace Quillory {

// What else the machine is doing, for a benchmark to print beside its
// figures: the load averages as the system gives them, "?" where it does
// not.
namespace MachineLoad {

QString averages();

} // namespace MachineLoad

} // namespace Quillory
