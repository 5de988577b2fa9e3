#pragma once

namespace Quillory {

// What the computer the program runs on offers.
namespace Machine {

// The threads its cores run at once (at least one). Every place that
// shares work out across the cores asks here, so they all agree.
int threads();

} // namespace Machine

} // namespace Quillory
