#pragma once
// The vector instructions the drawing code may use. The processor is asked
// once; a test can cap the level to run the plainer paths on any machine
// (every level gives the same pixels).
#include <cstdint>

namespace velmora {

// Avx2 stands for AVX2 with FMA (every processor with AVX2 has both but a
// few early ones); Avx512 for that and AVX-512 F and BW, with the system
// keeping the 512-bit registers. Code without an AVX-512 form of its own
// takes its AVX2 form there.
enum class TVectorLevel : uint8_t { Scalar, Sse2, Avx2, Avx512 };

// The best level this processor offers, detected on the first call.
TVectorLevel DetectedVectorLevel();
// The level the drawing code uses: the detected one, at most the cap.
TVectorLevel VectorLevel();
// Caps the level for the whole process (Avx512: no cap). For tests; set it
// while no other thread draws.
void CapVectorLevel(TVectorLevel cap);

}  // namespace velmora
