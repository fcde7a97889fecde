#pragma once
// Processor time used, for measuring work without the time spent waiting.

namespace velmora {

// Milliseconds of processor time the calling thread has used.
double ThreadCpuMs();

}  // namespace velmora
