#include "platform/Machine.h"

#include <algorithm>
#include <thread>

namespace Quillory {

int Machine::threads()
{
    // Asking costs a read of a system file: once is enough.
    static const int threads = int(std::max(1u, std::thread::hardware_concurrency()));
    return threads;
}

} // namespace Quillory
