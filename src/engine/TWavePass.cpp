#include "engine/TWavePass.h"

#include <immintrin.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "engine/TColumnWave.h"
#include "platform/CpuFeatures.h"
#include "platform/Numerics.h"
#include "project/AreaMask.h"

namespace velmora {

namespace {

inline int32_t Clamp(int64_t value, int32_t low, int32_t high) {
  return value < low ? low : (value > high ? high : static_cast<int32_t>(value));
}

int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// A WaveLength of 0 or below has no modulus: such a record runs as 360.
inline int64_t EffectiveWaveLength(int32_t waveLength) { return waveLength > 0 ? waveLength : 360; }

// A negative Jitter has no random range: it runs as 0.
inline int32_t EffectiveJitter(int32_t jitter) { return jitter > 0 ? jitter : 0; }

}  // namespace

TWavePass::TWavePass() : FPool(std::make_unique<TWorkerPool>(1)) {
  for (int i = 0; i <= 360; ++i) FCosTable[static_cast<size_t>(i)] = velmora::DegCos(i);
  for (int k = -359; k <= 359; ++k) FDegCosTable[static_cast<size_t>(k + 359)] = DegCos(k);
  FBands = {0, 0};
}

TWavePass::~TWavePass() = default;

void TWavePass::SetThreadCount(int count) {
  count = std::max(1, count);
  if (count == FPool->ThreadCount()) return;
  FPool = std::make_unique<TWorkerPool>(count);
  BuildParts();
}

int TWavePass::ThreadCount() const { return FPool->ThreadCount(); }

double TWavePass::TableCos(long double x) const {
  int64_t k = RoundInline(x) % 360;
  return FCosTable[static_cast<size_t>(k < 0 ? -k : k)];
}

double TWavePass::DegCos(long double x) { return velmora::DegCos(x); }

void TWavePass::Build(const TBitmap32& background, const TBitmap32& areaMask, const TWaveParams& waveParams,
                      TBitmap32& waveBitmap, TRandom& random) {
  FBackground = &background;
  FAreaMask = &areaMask;
  FWaveBitmap = &waveBitmap;
  FWaveParams = waveParams;
  FWidth = std::max(0, background.Width());
  FHeight = std::max(0, background.Height());

  // Any record with Reflection, whether its layer has pixels or not.
  FHasReflection = false;
  for (const TWaveParam* param : FWaveParams) FHasReflection = FHasReflection || param->Reflection;
  // The reflection copy starts as an exact copy of the background.
  if (FHasReflection) {
    FReflectionBitmap.SetSize(FWidth, FHeight);
    std::copy(background.Bits(), background.Bits() + Index(0, FHeight), FReflectionBitmap.Bits());
  } else {
    FReflectionBitmap.SetSize(0, 0);
  }
  // Row access: the bitmaps are contiguous, so a row is its base plus
  // y * Width; the wave pass reads the background until the reflection is built.
  FSourceRows = FBackground;
  // The mirrored layers, the layer of every pixel, the jitter offsets.
  if (FHasReflection) BuildReflection();
  BuildLayerMap();
  BuildJitter(random);

  BuildRuns();
  FRowBases.assign(static_cast<size_t>(FHeight) * LayerCount, TRowBase{});
  BuildParts();
  FRowKey.fill(TRowKey{});
}

// Mask pixels are read through MaskColorToIndex; a mask smaller than the
// background counts as "no layer" outside its own area.
void TWavePass::BuildReflection() {
  std::array<int32_t, 7> first;
  first.fill(-1);
  const int maskWidth = std::min(FWidth, FAreaMask->Width());
  const int maskHeight = std::min(FHeight, FAreaMask->Height());
  for (int r = 0; r < maskHeight; ++r) {
    const TColor32* mask = FAreaMask->ScanLine(r);
    TColor32* reflection = FReflectionBitmap.ScanLine(r);
    for (int x = 0; x < maskWidth; ++x) {
      int k = MaskColorToIndex(mask[x]);
      if (k <= 0 || !FWaveParams[static_cast<size_t>(k - 1)]->Reflection) continue;
      if (first[static_cast<size_t>(k)] == -1) first[static_cast<size_t>(k)] = r;
      int s = 2 * first[static_cast<size_t>(k)] - r - 1;
      if (s >= 0) reflection[x] = FBackground->ScanLine(s)[x];
    }
  }
  FSourceRows = &FReflectionBitmap;
}

void TWavePass::BuildLayerMap() {
  FMinRow.fill(NoRowMin);
  FMaxRow.fill(0);
  FLayerMap.assign(Index(0, FHeight), int8_t(-1));
  const int maskWidth = std::min(FWidth, FAreaMask->Width());
  const int maskHeight = std::min(FHeight, FAreaMask->Height());
  for (int r = 0; r < maskHeight; ++r) {
    const TColor32* mask = FAreaMask->ScanLine(r);
    int8_t* layers = FLayerMap.data() + Index(0, r);
    for (int x = 0; x < maskWidth; ++x) {
      int k = MaskColorToIndex(mask[x]);
      if (k <= 0) continue;
      size_t layer = static_cast<size_t>(k - 1);
      if (r <= FMinRow[layer]) FMinRow[layer] = r;
      if (r >= FMaxRow[layer]) FMaxRow[layer] = r;
      layers[x] = static_cast<int8_t>(k - 1);
    }
  }
}

// One draw per layer and column, in that order, also for a Jitter of 0 (which
// draws 0), so the generator's sequence does not depend on which layers jitter.
void TWavePass::BuildJitter(TRandom& random) {
  FJitterTable.assign(static_cast<size_t>(LayerCount) * static_cast<size_t>(FWidth), 0);
  for (int i = 0; i < LayerCount; ++i) {
    int32_t jitter = EffectiveJitter(FWaveParams[static_cast<size_t>(i)]->Jitter);
    int32_t* table = FJitterTable.data() + static_cast<size_t>(i) * static_cast<size_t>(FWidth);
    int32_t largest = 0;
    for (int x = 0; x < FWidth; ++x) {
      table[x] = random.Random(jitter);
      largest = std::max(largest, table[x]);
    }
    FLayerMaxJitter[static_cast<size_t>(i)] = largest;
  }
  // The same offsets in pixels (j * Width) for the unclamped form, which runs
  // only on rows where no jitter reaches past the picture's top or bottom, and
  // only when every pixel index of the picture fits 32 bits.
  FIndexFits = int64_t(FWidth) * int64_t(FHeight) <= std::numeric_limits<int32_t>::max();
  FJitterRows.assign(FIndexFits ? FJitterTable.size() : 0, 0);
  for (size_t k = 0; k < FJitterRows.size(); ++k) {
    FJitterRows[k] = std::min(FJitterTable[k], FHeight) * FWidth;
  }
}

// The layer areas of each row as runs, so that pixels outside every layer cost
// nothing per frame.
void TWavePass::BuildRuns() {
  FRuns.clear();
  FRowRuns.assign(static_cast<size_t>(FHeight) + 1, 0);
  for (int r = 0; r < FHeight; ++r) {
    FRowRuns[static_cast<size_t>(r)] = static_cast<uint32_t>(FRuns.size());
    const int8_t* layers = FLayerMap.data() + Index(0, r);
    for (int x = 0; x < FWidth;) {
      int8_t layer = layers[x];
      int x0 = x;
      while (x < FWidth && layers[x] == layer) ++x;
      if (layer >= 0) FRuns.push_back(TRun{x0, x, layer});
    }
  }
  FRowRuns[static_cast<size_t>(FHeight)] = static_cast<uint32_t>(FRuns.size());
}

// The layer pixels of every row, then equal shares of them for the parts,
// and each part's own working tables.
void TWavePass::BuildParts() {
  const int parts = FPool->ThreadCount();
  FPixelsBefore.assign(static_cast<size_t>(FHeight) + 1, 0);
  if (FRowRuns.size() == static_cast<size_t>(FHeight) + 1) {
    for (size_t r = 0; r < static_cast<size_t>(FHeight); ++r) {
      int64_t row = 0;
      for (uint32_t k = FRowRuns[r]; k < FRowRuns[r + 1]; ++k) row += FRuns[k].X1 - FRuns[k].X0;
      FPixelsBefore[r + 1] = FPixelsBefore[r] + row;
    }
  }
  FShares.assign(static_cast<size_t>(parts), 1.0 / parts);
  FParts.assign(static_cast<size_t>(parts), TPartState{});
  for (TPartState& state : FParts) {
    state.Rows.assign(static_cast<size_t>(FHeight) * LayerCount, TRowValues{0, 0});
    state.Offsets.assign(static_cast<size_t>(FWidth), 0);
  }
  FPartTimes.assign(static_cast<size_t>(parts), TPartTime{0, 0});
  PlaceParts();
}

// Part p ends at the first row where the pixels so far reach the shares of
// parts 0 .. p.
void TWavePass::PlaceParts() {
  const size_t parts = FShares.size();
  FBands.assign(parts + 1, FHeight);
  FBands[0] = 0;
  const int64_t total = FPixelsBefore.empty() ? 0 : FPixelsBefore.back();
  double share = 0;
  int r = 0;
  for (size_t p = 1; p < parts; ++p) {
    share += FShares[p - 1];
    const auto target = static_cast<int64_t>(share * static_cast<double>(total));
    while (r < FHeight && FPixelsBefore[static_cast<size_t>(r)] < target) ++r;
    FBands[p] = r;
  }
}

// The threads do not run equally fast (a helper starts late, a core is busy
// elsewhere), so the split follows the speeds seen in the last frame. Which
// thread does which rows never changes the output.
void TWavePass::Rebalance() {
  if (FShares.size() < 2) return;
  BalanceShares(FShares, FPartTimes);
  PlaceParts();
}

// Part p did share s_p in w_p after starting at a_p: speed v_p = s_p / w_p.
// All end at E when a_p + s'_p / v_p = E with the s'_p summing to 1:
// E = (1 + sum a_p v_p) / sum v_p and s'_p = (E - a_p) v_p. In place, as it
// runs on every frame.
void TWavePass::BalanceShares(std::vector<double>& shares, const std::vector<TPartTime>& times) {
  const size_t parts = shares.size();
  const auto speed = [&](size_t p) {
    const double work = static_cast<double>(std::max<int64_t>(1, times[p].EndNs - times[p].StartNs));
    return std::max(shares[p], 0.01) / work;
  };
  double speedSum = 0, startSum = 0;
  for (size_t p = 0; p < parts; ++p) {
    speedSum += speed(p);
    startSum += static_cast<double>(times[p].StartNs) * speed(p);
  }
  const double end = (1.0 + startSum) / speedSum;
  double sum = 0;
  for (size_t p = 0; p < parts; ++p) {
    const double wanted = std::max(0.0, (end - static_cast<double>(times[p].StartNs)) * speed(p));
    shares[p] = 0.5 * (shares[p] + wanted);
    sum += shares[p];
  }
  for (double& share : shares) share /= sum;
  // Parts below the floor are raised to it, the others give in proportion.
  const double floor = 0.2 / static_cast<double>(parts);
  double raised = 0, above = 0;
  for (double share : shares) {
    if (share < floor) {
      raised += floor;
    } else {
      above += share;
    }
  }
  for (double& share : shares) share = share < floor ? floor : share * (1.0 - raised) / above;
}

void TWavePass::RenderWaves(uint32_t elapsed, int32_t speed) {
  if (FWidth > 0 && FHeight > 0 && !FRuns.empty()) {
    PrepareFrame();
    FFrameStartNs = NowNs();
    FPool->Run(&TWavePass::PartJob, this);
    DisplaceSeams();
    Rebalance();
  }
  AdvancePhases(elapsed, speed);
}

// What a frame needs of each record; a layer's row bases are made again
// whenever a record field they depend on has changed (a live preview edits
// the records between frames).
void TWavePass::PrepareFrame() {
  int32_t targetJitter = 0;
  for (size_t i = 0; i < LayerCount; ++i) {
    const TWaveParam& param = *FWaveParams[i];
    TLayerFrame& layer = FLayerFrame[i];
    layer.WaveLength = EffectiveWaveLength(param.WaveLength);
    layer.Direction = param.Direction;
    layer.Phase = FPhase[i];
    layer.WaveOn = param.WaveOn;
    layer.HorzShift = param.HorzShift;
    layer.Perspective = param.Perspective;
    // Directions 2 to 5 with WaveOn give each column an offset of its own.
    layer.RowOffset = layer.WaveOn && !(layer.Direction >= 2 && layer.Direction <= 5);
    // Jitter in directions below 2 moves the target up to another row.
    if (layer.Direction < 2) targetJitter = std::max(targetJitter, FLayerMaxJitter[i]);
    const TRowKey key{param.Amplitude, param.Frequency, layer.WaveLength, param.Perspective, true};
    if (!(key == FRowKey[i])) {
      BuildRowBases(i);
      FRowKey[i] = key;
    }
  }
  FTargetJitter = targetJitter;
}

// For every row the layer spans, from its first row down: the amplitude and
// frequency (which perspective grows and shrinks row by row), the part of the
// row's angle that does not depend on the phase, and the column factor of
// directions 2 to 5.
void TWavePass::BuildRowBases(size_t i) {
  const TWaveParam& param = *FWaveParams[i];
  const TLayerFrame& layer = FLayerFrame[i];
  long double a = param.Amplitude;
  long double f = param.Frequency / (360.0L / static_cast<long double>(layer.WaveLength));
  long double da = 0, df = 0;
  if (layer.Perspective) {
    a = 0;
    int32_t n = FMaxRow[i] - FMinRow[i];
    if (n != 0) {
      da = param.Amplitude / static_cast<long double>(n);
      df = f / n;
    } else {
      da = param.Amplitude;
      df = f;
    }
  }
  const long double height = FHeight;
  TRowBase* bases = FRowBases.data() + i * static_cast<size_t>(FHeight);
  for (int r = std::max(0, FMinRow[i]); r <= FMaxRow[i] && r < FHeight; ++r) {
    if (layer.Perspective) {
      a = a + da;
      f = f - 0.8L * df;
    }
    bases[r] = TRowBase{a, f, (FHeight - r) * f * 360.0L / height, TColumnWave::ColumnFactor(f, r, FHeight)};
  }
}

// The frame's offset and shift of every row of the layers that use them: the
// angle is the row's base plus the phase. Each part forms its own (about 20 us
// a frame for six layers), so that no line of them travels between the cores.
void TWavePass::ComputeRowValues(int r0, int r1, std::vector<TRowValues>& rows) const {
  for (size_t i = 0; i < LayerCount; ++i) {
    const TLayerFrame& layer = FLayerFrame[i];
    if (!layer.RowOffset && !layer.HorzShift) continue;
    const TRowBase* bases = FRowBases.data() + i * static_cast<size_t>(FHeight);
    for (int r = std::max(r0, FMinRow[i]); r <= FMaxRow[i] && r < r1; ++r) {
      const TRowBase& base = bases[r];
      const int64_t angle = RoundInline(base.M + layer.Phase);
      TRowValues& row = rows[static_cast<size_t>(r) * LayerCount + i];
      if (layer.RowOffset) row.V = static_cast<int32_t>(RoundInline(TableCos(angle % layer.WaveLength) * base.A));
      if (layer.HorzShift) {
        row.H = static_cast<int32_t>(RoundInline(FDegCosTable[static_cast<size_t>(angle % 360 + 359)] * base.A));
      }
    }
  }
}

void TWavePass::PartJob(void* self, int part) {
  auto* pass = static_cast<TWavePass*>(self);
  const int64_t start = NowNs() - pass->FFrameStartNs;
  pass->DisplacePart(part);
  pass->FPartTimes[static_cast<size_t>(part)] = TPartTime{start, NowNs() - pass->FFrameStartNs};
}

// Part p takes the rows of its band. Near the band's top, an iteration with
// target jitter may write a row above the band, which an iteration of the
// band above may write too (another layer's, or one clamped to row 0): those
// wait for DisplaceSeams.
void TWavePass::DisplacePart(int part) {
  const auto p = static_cast<size_t>(part);
  const int r0 = FBands[p], r1 = FBands[p + 1];
  if (r0 >= r1) return;
  TPartState& state = FParts[p];
  ComputeRowValues(r0, r1, state.Rows);
  const TSeam seam{r0, true};
  const int seamEnd = SeamEnd(p);
  for (int r = r0; r < r1; ++r) {
    DisplaceRow(r, state, r < seamEnd ? &seam : nullptr);
  }
}

// The end of the rows of band p where target jitter may reach above the band
// (none for the first band: nothing lies above row 0).
int TWavePass::SeamEnd(size_t p) const {
  const int r0 = FBands[p], r1 = FBands[p + 1];
  return p == 0 ? r0 : int(std::min<int64_t>(r1, int64_t(r0) + FTargetJitter));
}

// Once every part is done, the iterations that write above their band, band
// by band from the top: every pixel then takes its writes in the order of a
// single pass from the top row down.
void TWavePass::DisplaceSeams() {
  for (size_t p = 1; p < FParts.size(); ++p) {
    const TSeam seam{FBands[p], false};
    for (int r = FBands[p]; r < SeamEnd(p); ++r) {
      DisplaceRow(r, FParts[p], &seam);
    }
  }
}

// Row r, left to right.
void TWavePass::DisplaceRow(int r, TPartState& state, const TSeam* seam) {
  const TRowValues* rows = state.Rows.data() + static_cast<size_t>(r) * LayerCount;
  const TRun* run = FRuns.data() + FRowRuns[static_cast<size_t>(r)];
  const TRun* end = FRuns.data() + FRowRuns[static_cast<size_t>(r) + 1];
  for (; run != end; ++run) DisplaceRun(r, *run, rows[run->Layer], state, seam);
}

namespace {

// What the pixels of one run of one row need, resolved once per run.
struct TSpan {
  int8_t Layer;
  int32_t Row;
  int64_t RowSource;  // r + v: the source row before jitter and clamping
  int32_t Shift;      // h, the horizontal shift of the row
  const int32_t* Jitter;
  const int8_t* Layers;
  const TColor32* Source;
  TColor32* Target;
  size_t Width;
  int32_t LastRow, LastColumn;
  // Jitter as pixel offsets when no row of the run needs clamping, else nullptr.
  const int32_t* JitterRows;
};

// The columns a .. b - 1 of x0 .. x1 - 1 whose shifted column x - S needs no
// clamping (S <= x <= LastColumn + S).
struct TInside {
  int A, B;
};
inline TInside ShiftedInside(const TSpan& s, int x0, int x1) {
  const int a = int(std::clamp<int64_t>(s.Shift, x0, x1));
  return {a, int(std::clamp<int64_t>(int64_t(s.LastColumn) + s.Shift + 1, a, x1))};
}

// One pixel once its source row before jitter is known: jitter, clamping,
// horizontal shift, the layer checks of target and source, the copy.
template <bool kShift, bool kJitterTarget, bool kJitterSource>
inline void DisplacePixel(const TSpan& s, int x, int64_t rowSource) {
  const int32_t j = (kJitterTarget || kJitterSource) ? s.Jitter[x] : 0;
  const int32_t src = Clamp(rowSource - (kJitterSource ? j : 0), 0, s.LastRow);
  // The target row never lies below r, as jitter is never negative.
  int32_t dst = s.Row - (kJitterTarget ? j : 0);
  if (kJitterTarget && dst < 0) dst = 0;
  const int32_t sx = kShift ? Clamp(int64_t(x) - s.Shift, 0, s.LastColumn) : x;
  const size_t targetRow = size_t(dst) * s.Width, sourceRow = size_t(src) * s.Width;
  // Unmoved, the target pixel (x, r) lies in the run, so in the layer.
  if constexpr (kJitterTarget || kShift) {
    // Jitter and shift make both checks hard to predict near a layer's
    // edges: the pixel is written either way, with its own value when a
    // check fails (its column is this thread's alone).
    const bool move = (s.Layers[targetRow + size_t(sx)] == s.Layer) & (s.Layers[sourceRow + size_t(sx)] == s.Layer);
    TColor32& target = s.Target[targetRow + size_t(x)];
    const TColor32 source = s.Source[sourceRow + size_t(sx)];
    target = move ? source : target;
  } else if (s.Layers[sourceRow + size_t(sx)] == s.Layer) {
    s.Target[targetRow + size_t(x)] = s.Source[sourceRow + size_t(sx)];
  }
}

// DisplacePixel where no row or column needs clamping: every index is then a
// base of the run plus x - j * Width, one subtraction per pixel.
template <bool kShift, bool kJitterTarget>
void DisplaceUnclamped(const TSpan& s, int x0, int x1) {
  const ptrdiff_t width = ptrdiff_t(s.Width), shift = kShift ? s.Shift : 0;
  const ptrdiff_t target = ptrdiff_t(s.Row) * width;
  const ptrdiff_t targetLayer = target - shift;
  const ptrdiff_t source = ptrdiff_t(s.RowSource) * width - shift;
#pragma GCC unroll 2
  for (int x = x0; x < x1; ++x) {
    const ptrdiff_t p = ptrdiff_t(x) - s.JitterRows[x];
    const ptrdiff_t t = target + (kJitterTarget ? p : x);
    if constexpr (kJitterTarget || kShift) {
      const ptrdiff_t tl = targetLayer + (kJitterTarget ? p : x);
      const bool move = (s.Layers[tl] == s.Layer) & (s.Layers[source + p] == s.Layer);
      const TColor32 value = s.Source[source + p];
      s.Target[t] = move ? value : s.Target[t];
    } else if (s.Layers[source + p] == s.Layer) {
      s.Target[t] = s.Source[source + p];
    }
  }
}

// The pixels of `count` columns whose source lies in `layer` (and, with
// kTargetCheck, whose target layers entry too), copied from one source row
// to the target row; eight at a time with AVX2, where a pixel that fails a
// check is written back with its own value (its column is this thread's
// alone).
template <bool kTargetCheck>
__attribute__((target("avx2"))) void CopyLayerPixelsAvx2(const int8_t* targetLayers, const int8_t* layers,
                                                         int8_t layer, const TColor32* source, TColor32* target,
                                                         int count) {
  const __m128i wanted = _mm_set1_epi8(layer);
  int i = 0;
  for (; i + 8 <= count; i += 8) {
    __m128i inLayer = _mm_cmpeq_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(layers + i)), wanted);
    if constexpr (kTargetCheck) {
      const __m128i targetInLayer =
          _mm_cmpeq_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(targetLayers + i)), wanted);
      inLayer = _mm_and_si128(inLayer, targetInLayer);
    }
    const __m256i pixels = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + i));
    __m256i* out = reinterpret_cast<__m256i*>(target + i);
    _mm256_storeu_si256(out, _mm256_blendv_epi8(_mm256_loadu_si256(out), pixels, _mm256_cvtepi8_epi32(inLayer)));
  }
  for (; i < count; ++i) {
    if (layers[i] == layer && (!kTargetCheck || targetLayers[i] == layer)) target[i] = source[i];
  }
}

// Columns a .. b - 1 of a run without jitter, whose one source row is
// clamped once: the eight-pixel copy, from S columns to the left with a
// shift, checking the layer of the shifted column in row r too.
template <bool kShift>
void CopyRowPixels(const TSpan& s, int a, int b) {
  const ptrdiff_t width = ptrdiff_t(s.Width), shift = kShift ? s.Shift : 0;
  const ptrdiff_t target = ptrdiff_t(s.Row) * width, source = ptrdiff_t(Clamp(s.RowSource, 0, s.LastRow)) * width;
  CopyLayerPixelsAvx2<kShift>(s.Layers + target - shift + a, s.Layers + source - shift + a, s.Layer,
                              s.Source + source - shift + a, s.Target + target + a, b - a);
}

template <bool kShift, bool kJitterTarget, bool kJitterSource>
void DisplaceRowSpan(const TSpan& s, int x0, int x1) {
  // Columns a .. b - 1 take a faster form when the rows allow it (with
  // jitter the unclamped one, without it the eight-pixel copy): all of them,
  // or with a shift those whose shifted column needs no clamping.
  constexpr bool kCopy = !kJitterTarget && !kJitterSource;
  TInside inside{x1, x1};
  if ((kJitterSource && s.JitterRows != nullptr) || (kCopy && VectorLevel() >= TVectorLevel::Avx2)) {
    inside = kShift ? ShiftedInside(s, x0, x1) : TInside{x0, x1};
  }
  const auto [a, b] = inside;
#pragma GCC unroll 2
  for (int x = x0; x < a; ++x) DisplacePixel<kShift, kJitterTarget, kJitterSource>(s, x, s.RowSource);
  if constexpr (kJitterSource) DisplaceUnclamped<kShift, kJitterTarget>(s, a, b);
  if constexpr (kCopy) {
    if (a < b) CopyRowPixels<kShift>(s, a, b);
  }
  for (int x = b; x < x1; ++x) DisplacePixel<kShift, kJitterTarget, kJitterSource>(s, x, s.RowSource);
}

// A run near its band's top with target jitter: the pixels whose target row
// r - j lies in the band (inside = true) or above it (inside = false).
template <bool kShift>
void DisplaceSeamSpan(const TSpan& s, int x0, int x1, int32_t top, bool inside) {
  for (int x = x0; x < x1; ++x) {
    if ((int64_t(s.Row) - s.Jitter[x] >= top) == inside) DisplacePixel<kShift, true, true>(s, x, s.RowSource);
  }
}

// Directions 2 to 5: each pixel's source row from its column's own offset.
template <bool kShift>
void DisplaceColumnSpan(const TSpan& s, const int32_t* offsets, int x0, int x1) {
  for (int x = x0; x < x1; ++x) DisplacePixel<kShift, false, false>(s, x, int64_t(s.Row) + offsets[x]);
}

// The widest spread of offsets among sixteen neighbouring columns that the
// AVX-512 form takes: one load of each source row between the smallest and
// the largest. A smooth wave spreads one or two; wider groups (a short wave
// of a large amplitude) take the one-column loop.
constexpr int kMaxGroupSpread = 3;

// GCC 12's AVX-512 intrinsics start some results from an undefined value,
// which its uninitialised-use check reports falsely.
#if !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#endif
// Sixteen layer entries as 32-bit lanes.
__attribute__((target("avx512f,avx512bw"))) inline __m512i SixteenLayers(const int8_t* layers) {
  return _mm512_cvtepi8_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(layers)));
}

// Columns a .. b - 1 of DisplaceColumnSpanUnclamped, sixteen at a time with
// AVX-512: for each offset d among the group's, the sixteen pixels and layer
// entries of source row r + d (shifted S columns to the left) are loaded at
// once and taken where a column has offset d and both layer checks hold; the
// other columns are written back with their own value (their pixels are
// this thread's alone). Returns the first column not done.
template <bool kShift>
__attribute__((target("avx512f,avx512bw"))) int ColumnGroups512(const TSpan& s, const int32_t* offsets, int a,
                                                                 int b) {
  const ptrdiff_t width = ptrdiff_t(s.Width), target = ptrdiff_t(s.Row) * width;
  const ptrdiff_t shifted = target - (kShift ? s.Shift : 0);
  const __m512i layer = _mm512_set1_epi32(s.Layer);
  int x = a;
  for (; x + 16 <= b; x += 16) {
    const __m512i offset = _mm512_loadu_si512(offsets + x);
    const int low = _mm512_reduce_min_epi32(offset), high = _mm512_reduce_max_epi32(offset);
    if (high - low > kMaxGroupSpread) {
      for (int i = x; i < x + 16; ++i) {
        const ptrdiff_t source = shifted + ptrdiff_t(offsets[i]) * width + i;
        const bool inLayer = !kShift || s.Layers[shifted + i] == s.Layer;
        if (inLayer && s.Layers[source] == s.Layer) s.Target[target + i] = s.Source[source];
      }
      continue;
    }
    // With a shift, the layer of the shifted column in row r.
    const __mmask16 own =
        kShift ? _mm512_cmpeq_epi32_mask(SixteenLayers(s.Layers + shifted + x), layer) : __mmask16(0xFFFF);
    TColor32* out = s.Target + target + x;
    __m512i pixels = _mm512_loadu_si512(out);
    for (int d = low; d <= high; ++d) {
      const ptrdiff_t source = shifted + ptrdiff_t(d) * width + x;
      const __mmask16 here = _mm512_mask_cmpeq_epi32_mask(own, offset, _mm512_set1_epi32(d));
      const __mmask16 take = _mm512_mask_cmpeq_epi32_mask(here, SixteenLayers(s.Layers + source), layer);
      // A plain load and a blend: a masked load that merges waits on the one before.
      __m512i row = _mm512_loadu_si512(s.Source + source);
      asm("" : "+v"(row));  // kept apart from the blend
      pixels = _mm512_mask_mov_epi32(pixels, take, row);
    }
    _mm512_storeu_si512(out, pixels);
  }
  return x;
}
#if !defined(__clang__)
#pragma GCC diagnostic pop
#endif

// DisplaceColumnSpan where no offset reaches past the picture's top or
// bottom: with a shift, the columns whose shifted column needs no clamping
// (S <= x <= LastColumn + S) index the source as for no shift, S columns to
// the left, and check the layer of the shifted column in row r, which is
// the same check with a branch (a failed check wrote the pixel unchanged).
template <bool kShift>
void DisplaceColumnSpanUnclamped(const TSpan& s, const int32_t* offsets, int x0, int x1) {
  const auto [a, b] = kShift ? ShiftedInside(s, x0, x1) : TInside{x0, x1};
  if constexpr (kShift) DisplaceColumnSpan<true>(s, offsets, x0, a);
  const ptrdiff_t width = ptrdiff_t(s.Width), target = ptrdiff_t(s.Row) * width;
  const ptrdiff_t shifted = target - (kShift ? s.Shift : 0);
  const int start = VectorLevel() >= TVectorLevel::Avx512 ? ColumnGroups512<kShift>(s, offsets, a, b) : a;
  // Two columns an iteration: measured an eighth faster than one (and than
  // four or eight) on the bench's column-wave scenes.
#pragma GCC unroll 2
  for (int x = start; x < b; ++x) {
    const ptrdiff_t source = shifted + ptrdiff_t(offsets[x]) * width + x;
    const bool inLayer = !kShift || s.Layers[shifted + x] == s.Layer;
    if (inLayer && s.Layers[source] == s.Layer) s.Target[target + x] = s.Source[source];
  }
  if constexpr (kShift) DisplaceColumnSpan<true>(s, offsets, b, x1);
}

// A run of directions 2 to 5: the offsets of its columns, then its pixels.
// Out of line, so that the row-wave loops' code does not move with it.
__attribute__((noinline)) void DisplaceColumnRun(const TSpan s, const TColumnWave& wave, bool fromRight,
                                                 long double amplitude, bool horzShift, int32_t* offsets,
                                                 TColumnWave::TOffsetTable& table, int x0, int x1) {
  wave.Offsets(x0, x1, fromRight, s.LastColumn, offsets, &table);
  // |offset| = |Round(cos * A)| <= Round(|A|) < |A| + 1.
  const long double reach = amplitude + 1;
  if (s.Row - reach >= 0 && s.Row + reach <= s.LastRow) {
    if (horzShift) {
      DisplaceColumnSpanUnclamped<true>(s, offsets, x0, x1);
    } else {
      DisplaceColumnSpanUnclamped<false>(s, offsets, x0, x1);
    }
  } else if (horzShift) {
    DisplaceColumnSpan<true>(s, offsets, x0, x1);
  } else {
    DisplaceColumnSpan<false>(s, offsets, x0, x1);
  }
}

}  // namespace

void TWavePass::DisplaceRun(int r, const TRun& run, const TRowValues& row, TPartState& state, const TSeam* seam) {
  const int layer = run.Layer;
  const int x0 = run.X0, x1 = run.X1;
  const TLayerFrame& frame = FLayerFrame[static_cast<size_t>(layer)];
  const TRowBase& base = FRowBases[static_cast<size_t>(layer) * static_cast<size_t>(FHeight) + static_cast<size_t>(r)];
  const int32_t d = frame.Direction;
  TSpan s;
  s.Layer = static_cast<int8_t>(layer);
  s.Row = r;
  s.RowSource = int64_t(r) + (frame.RowOffset ? row.V : 0);
  s.Shift = frame.HorzShift ? row.H : 0;
  s.Jitter = FJitterTable.data() + static_cast<size_t>(layer) * static_cast<size_t>(FWidth);
  s.Layers = FLayerMap.data();
  s.Source = FSourceRows->Bits();
  s.Target = FWaveBitmap->Bits();
  s.Width = static_cast<size_t>(FWidth);
  s.LastRow = FHeight - 1;
  s.LastColumn = FWidth - 1;
  s.JitterRows = nullptr;

  // Jitter moves the target in directions below 2: near a band's top, up to
  // a row above the band.
  const int32_t maxJitter = FLayerMaxJitter[static_cast<size_t>(layer)];
  const bool jitterTarget = maxJitter > 0 && d < 2;
  const bool seamRun = seam != nullptr && jitterTarget && int64_t(r) - maxJitter < seam->Top;
  if (seam != nullptr && !seam->Inside && !seamRun) return;

  // Directions 2 to 5 with WaveOn: an offset of each pixel's own, no jitter.
  if (frame.WaveOn && !frame.RowOffset) {
    const TColumnWave wave(base.A, base.F, base.C, frame.Phase, frame.WaveLength, r, FHeight, FCosTable.data());
    // Each part has offsets and tables of its own.
    DisplaceColumnRun(s, wave, d == 2 || d == 5, std::fabs(base.A), frame.HorzShift, state.Offsets.data(),
                      state.Tables[static_cast<size_t>(layer)], x0, x1);
    return;
  }
  // The row's own offset: jitter moves the target in directions below 2, and
  // the source there and wherever WaveOn is off. A layer without jitter skips it.
  const bool jitterSource = maxJitter > 0 && (d < 2 || !frame.WaveOn);
  // Rows need no clamping when even the largest jitter leaves the target row
  // at 0 or more and the source row within the picture.
  const bool rowsInside = (!jitterTarget || r >= maxJitter) && s.RowSource - maxJitter >= 0 && s.RowSource <= s.LastRow;
  s.JitterRows = FIndexFits && rowsInside
                     ? FJitterRows.data() + static_cast<size_t>(layer) * static_cast<size_t>(FWidth)
                     : nullptr;
  if (seamRun) {
    if (frame.HorzShift) {
      DisplaceSeamSpan<true>(s, x0, x1, seam->Top, seam->Inside);
    } else {
      DisplaceSeamSpan<false>(s, x0, x1, seam->Top, seam->Inside);
    }
    return;
  }
  if (frame.HorzShift) {
    if (jitterTarget) {
      DisplaceRowSpan<true, true, true>(s, x0, x1);
    } else if (jitterSource) {
      DisplaceRowSpan<true, false, true>(s, x0, x1);
    } else {
      DisplaceRowSpan<true, false, false>(s, x0, x1);
    }
  } else {
    if (jitterTarget) {
      DisplaceRowSpan<false, true, true>(s, x0, x1);
    } else if (jitterSource) {
      DisplaceRowSpan<false, false, true>(s, x0, x1);
    } else {
      DisplaceRowSpan<false, false, false>(s, x0, x1);
    }
  }
}

// step = Round(WaveSpeed * elapsed / 50 * (Speed / 100)), the product a 32-bit
// integer; the phase falls for directions 0, 4 and 5 and rises otherwise. The
// phase keeps counting and wraps as a 32-bit integer.
void TWavePass::AdvancePhases(uint32_t elapsed, int32_t speed) {
  for (size_t i = 0; i < LayerCount; ++i) {
    if (FWaveParams[i] == nullptr) continue;
    const TWaveParam& param = *FWaveParams[i];
    const int32_t product = static_cast<int32_t>(static_cast<uint32_t>(param.WaveSpeed) * elapsed);
    const int64_t step = RoundInline(product / 50.0L * (speed / 100.0L));
    const int32_t d = param.Direction;
    const uint32_t phase = static_cast<uint32_t>(FPhase[i]);
    const uint32_t delta = static_cast<uint32_t>(step);
    FPhase[i] = static_cast<int32_t>((d == 0 || d == 4 || d == 5) ? phase - delta : phase + delta);
  }
}

}  // namespace velmora
