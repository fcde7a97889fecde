#pragma once
// The water: every frame moves the pixels of the masked layer areas of the
// background by their wave records (amplitude, frequency, direction,
// perspective, jitter, reflection, horizontal shift).
//
// Everything that depends only on the picture, the mask and the records' table
// fields is built once by Build; RenderWaves then reads those tables, writes
// into the wave bitmap and allocates nothing. The rows of the picture are
// split over the worker threads in bands. A pixel iteration writes only its
// own pixel, or with target jitter one up to the largest jitter above it,
// which an iteration of a lower row may write too; those that would write
// above their band run after all bands, band by band, so every pixel takes
// its writes in the order of a single pass and the output does not depend on
// the number of threads.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/TColumnWave.h"
#include "engine/TWorkerPool.h"
#include "platform/TBitmap32.h"
#include "platform/TRandom.h"
#include "project/CommonConst.h"

namespace velmora {

class TWavePass {
public:
  static constexpr int LayerCount = 8;
  static constexpr int32_t NoRowMin = 50000;
  using TWaveParams = std::array<const TWaveParam*, LayerCount>;

  TWavePass();
  ~TWavePass();
  TWavePass(const TWavePass&) = delete;
  TWavePass& operator=(const TWavePass&) = delete;

  // Threads used by RenderWaves (1: the caller only). Takes effect at once.
  void SetThreadCount(int count);
  int ThreadCount() const;

  // The tables of a prepared project, in this order: HasReflection, the
  // reflection copy, the row tables, BuildReflection, BuildLayerMap,
  // BuildJitter. The records are read again on every frame; the bitmaps must
  // stay alive and unchanged in size until the next Build.
  void Build(const TBitmap32& background, const TBitmap32& areaMask, const TWaveParams& waveParams,
             TBitmap32& waveBitmap, TRandom& random);

  // One frame: the layer pixels of the wave bitmap from the source rows, then
  // the phases advanced by the elapsed milliseconds at the given speed percent.
  void RenderWaves(uint32_t elapsed, int32_t speed);

  void ResetPhases() { FPhase.fill(0); }
  int32_t Phase(int layer) const { return FPhase[static_cast<size_t>(layer)]; }
  void SetPhase(int layer, int32_t phase) { FPhase[static_cast<size_t>(layer)] = phase; }

  // cos of a whole number of degrees from the table: CosTable[|Round(x) rem 360|].
  double TableCos(long double x) const;
  // cos(x degrees) computed directly in extended precision.
  static double DegCos(long double x);
  double CosTable(int degrees) const { return FCosTable[static_cast<size_t>(degrees)]; }

  // The prepared tables, for the engine's owner and for tests.
  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  int16_t LayerAt(int x, int y) const { return FLayerMap[Index(x, y)]; }
  int32_t MinRow(int layer) const { return FMinRow[static_cast<size_t>(layer)]; }
  int32_t MaxRow(int layer) const { return FMaxRow[static_cast<size_t>(layer)]; }
  // The largest jitter of a layer: how far above its first row it may write.
  int32_t LayerMaxJitter(int layer) const { return FLayerMaxJitter[static_cast<size_t>(layer)]; }
  int32_t JitterAt(int layer, int x) const {
    return FJitterTable[static_cast<size_t>(layer) * static_cast<size_t>(FWidth) + static_cast<size_t>(x)];
  }
  bool HasReflection() const { return FHasReflection; }

  // When a thread started and ended its part of a frame, from the frame's start.
  struct TPartTime {
    int64_t StartNs, EndNs;
  };
  // The parts' next shares of the layer pixels, from their shares (summing to
  // 1) and times in the last frame: halfway to the shares that would have let
  // every part end at the same time, none below a fifth of an equal share.
  static void BalanceShares(std::vector<double>& shares, const std::vector<TPartTime>& times);
  const std::vector<double>& Shares() const { return FShares; }
  const TBitmap32& ReflectionBitmap() const { return FReflectionBitmap; }

private:
  // The per-frame values of one layer within one row.
  struct TRowValues {
    int32_t V;  // vertical offset of the row
    int32_t H;  // horizontal shift of the row
  };
  // A row's values that do not change from frame to frame.
  struct TRowBase {
    long double A;  // amplitude
    long double F;  // frequency
    long double M;  // the row's angle without the phase
    long double C;  // directions 2 to 5: the column factor (TColumnWave::ColumnFactor)
  };
  // The record fields the row bases of a layer were made from.
  struct TRowKey {
    int32_t Amplitude = 0, Frequency = 0;
    int64_t WaveLength = 0;
    bool Perspective = false;
    bool Valid = false;
    friend bool operator==(const TRowKey&, const TRowKey&) = default;
  };
  // What a frame needs of one record, read once per frame.
  struct TLayerFrame {
    int64_t WaveLength;
    int32_t Direction;
    int32_t Phase;
    bool WaveOn, HorzShift, Perspective;
    bool RowOffset;  // each row has one vertical offset (WaveOn, not directions 2 to 5)
  };
  // A stretch of one row whose pixels all belong to one layer.
  struct TRun {
    int32_t X0, X1;
    int32_t Layer;
  };

  size_t Index(int x, int y) const {
    return static_cast<size_t>(y) * static_cast<size_t>(FWidth) + static_cast<size_t>(x);
  }
  void BuildReflection();
  void BuildLayerMap();
  void BuildJitter(TRandom& random);
  void BuildRuns();
  void BuildParts();
  void PlaceParts();
  void Rebalance();
  void PrepareFrame();
  void BuildRowBases(size_t layer);
  void ComputeRowValues(int r0, int r1, std::vector<TRowValues>& rows) const;
  // What one part of the pass writes besides the wave bitmap: its own, so
  // that no line of it is shared between the threads.
  struct alignas(64) TPartState {
    std::array<TColumnWave::TOffsetTable, LayerCount> Tables;  // directions 2 to 5: the offset table of each layer
    std::vector<TRowValues> Rows;  // Height rows of LayerCount entries, the rows of the part's layers
    std::vector<int32_t> Offsets;  // directions 2 to 5: the offset of each column in the current row
  };
  // The rows of a band where target jitter reaches above it: the iterations
  // writing into the band (Inside) or above its first row Top.
  struct TSeam {
    int32_t Top;
    bool Inside;
  };
  int SeamEnd(size_t part) const;
  void DisplaceSeams();
  void DisplaceRow(int r, TPartState& state, const TSeam* seam);
  void DisplaceRun(int r, const TRun& run, const TRowValues& row, TPartState& state, const TSeam* seam);
  void DisplacePart(int part);
  void AdvancePhases(uint32_t elapsed, int32_t speed);
  static void PartJob(void* self, int part);

  std::array<double, 361> FCosTable{};
  std::array<double, 719> FDegCosTable{};  // DegCos(k) for k = -359..359, at index k + 359

  const TBitmap32* FBackground = nullptr;
  const TBitmap32* FAreaMask = nullptr;
  TBitmap32* FWaveBitmap = nullptr;
  TWaveParams FWaveParams{};
  int FWidth = 0;
  int FHeight = 0;

  std::array<int32_t, LayerCount> FPhase{};
  std::vector<int8_t> FLayerMap;  // layer 0 .. 7 of each pixel, -1 for none
  std::array<int32_t, LayerCount> FMinRow{};
  std::array<int32_t, LayerCount> FMaxRow{};
  std::vector<int32_t> FJitterTable;  // LayerCount rows of Width entries
  std::array<int32_t, LayerCount> FLayerMaxJitter{};  // the largest entry of the layer's table
  std::vector<int32_t> FJitterRows;  // the table's entries times Width (capped at Height rows)
  bool FIndexFits = false;           // every pixel index of the picture fits 32 bits
  bool FHasReflection = false;
  TBitmap32 FReflectionBitmap;
  const TBitmap32* FSourceRows = nullptr;  // the background or the reflection copy

  std::vector<TRun> FRuns;
  std::vector<uint32_t> FRowRuns;  // runs of row r: FRowRuns[r] .. FRowRuns[r + 1] - 1
  std::vector<TRowBase> FRowBases;     // LayerCount layers of Height rows; rows the layer spans only
  std::array<TRowKey, LayerCount> FRowKey{};
  std::array<TLayerFrame, LayerCount> FLayerFrame{};

  std::unique_ptr<TWorkerPool> FPool;
  std::vector<TPartState> FParts;
  int32_t FTargetJitter = 0;    // this frame's largest jitter of a layer in directions below 2
  std::vector<int32_t> FBands;  // row bounds of each thread's part
  std::vector<int64_t> FPixelsBefore;  // layer pixels in the rows before row r, for r = 0 .. Height
  std::vector<double> FShares;         // each part's share of the layer pixels
  std::vector<TPartTime> FPartTimes;  // of the last frame
  int64_t FFrameStartNs = 0;
};

}  // namespace velmora
