/*
 * Keeps running sums of drift for each pair of codec and options, and turns them into means when
 * asked. The public methods take the lock and then look the pair up through of(), which does not
 * lock by itself.
 */
#include "folder/encoder_drift.hpp"

namespace gainscout {

void EncoderDrifts::Sum::add(Drift drift) {
  level += drift.level;
  peak += drift.peak;
  ++count;
}

// Without this test an encoder with nothing added would divide zero by zero.
std::optional<Drift> EncoderDrifts::Sum::mean() const {
  if (count == 0) return std::nullopt;
  return Drift{level / count, peak / count};
}

// The caller must hold lock_, and must drop the reference before releasing it, as a later new
// entry can move the vector's elements. Options match only in the same order. A pair not met
// before is added, even by a mere question, with counts of zero.
EncoderDrifts::Encoder& EncoderDrifts::of(const std::string& codec,
                                          const std::vector<std::string>& options) {
  for (Encoder& encoder : encoders_) {
    if (encoder.codec == codec && encoder.options == options) return encoder;
  }
  return encoders_.emplace_back(Encoder{codec, options});
}

std::optional<Drift> EncoderDrifts::seen(const std::string& codec,
                                         const std::vector<std::string>& options) {
  const std::lock_guard guard(lock_);
  const Encoder& encoder = of(codec, options);
  // Tries replace the openings rather than mix with them: after openings of -0.3 LU on average,
  // one try of -0.1 LU gives -0.1.
  return encoder.tries.count > 0 ? encoder.tries.mean() : encoder.openings.mean();
}

bool EncoderDrifts::has_openings(const std::string& codec,
                                 const std::vector<std::string>& options) {
  const std::lock_guard guard(lock_);
  return of(codec, options).openings.count > 0;
}

void EncoderDrifts::add_try(const std::string& codec, const std::vector<std::string>& options,
                            Drift drift) {
  const std::lock_guard guard(lock_);
  of(codec, options).tries.add(drift);
}

void EncoderDrifts::add_opening(const std::string& codec, const std::vector<std::string>& options,
                                Drift drift) {
  const std::lock_guard guard(lock_);
  of(codec, options).openings.add(drift);
}

}  // namespace gainscout
