#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace gainscout {

// How far a lossy encoder moved a track from where the gain alone puts it: its level (LU) and
// its true peak (dB), on average.
struct Drift {
  double level = 0;
  double peak = 0;
};

// What each encoder (an input codec and the encoder's options) did to the tracks of one album
// so far: of their first tries, and of their openings written alone. Thread-safe.
class EncoderDrifts {
 public:
  // The drift to foresee for the encoder: its first tries' where it has any, else its
  // openings'; none when it has neither.
  std::optional<Drift> seen(const std::string& codec, const std::vector<std::string>& options);
  // Whether an opening of the encoder has been measured.
  bool has_openings(const std::string& codec, const std::vector<std::string>& options);
  void add_try(const std::string& codec, const std::vector<std::string>& options, Drift drift);
  void add_opening(const std::string& codec, const std::vector<std::string>& options, Drift drift);

 private:
  struct Sum {
    double level = 0;
    double peak = 0;
    int count = 0;
    void add(Drift drift);
    std::optional<Drift> mean() const;
  };
  struct Encoder {
    std::string codec;
    std::vector<std::string> options;
    Sum tries{};
    Sum openings{};
  };
  Encoder& of(const std::string& codec, const std::vector<std::string>& options);

  std::mutex lock_;
  std::vector<Encoder> encoders_;
};

}  // namespace gainscout
