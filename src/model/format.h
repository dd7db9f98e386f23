// The data file: turning a Data into the bytes of its JSON document and back.
#ifndef ZARN_MODEL_FORMAT_H_
#define ZARN_MODEL_FORMAT_H_

#include <string>
#include <string_view>

#include "base/error.h"
#include "model/data.h"

namespace zarn::model {

// The refusal of a document written by a newer version of the program. Its
// kind is ErrorKind::kNewerVersion, which is how callers recognise it.
Error NewerVersionError();

// Sets d.Saved to the local date and time ("2024-03-05 14:07:09") and returns
// the compact JSON document of d. Fails, leaving d unchanged, when a number is
// not-a-number or infinite. Does not repair d.
[[nodiscard]] Result<std::string> Marshal(Data& d);

// The compact JSON document of d as it stands, without a new saved stamp, so
// that it can be compared with the file it was read from. Fails like Marshal.
[[nodiscard]] Result<std::string> Encode(const Data& d);

// Reads a data file of any supported version (1 to 4) and returns it
// repaired, as version 4. Fails with the JSON reader's text on bytes that are
// not JSON or hold a value of the wrong type, with "not a ZARN data file"
// when the format member is not exactly "ZARN data", and with
// NewerVersionError() when the version is above 4.
[[nodiscard]] Result<Data> Unmarshal(std::string_view bytes);

// Reads the version-1 layout (positional profiles and prices) into a repaired
// version-4 Data. The caller has checked format and version; Unmarshal is the
// only caller.
[[nodiscard]] Result<Data> ConvertV1(std::string_view bytes);

}  // namespace zarn::model

#endif  // ZARN_MODEL_FORMAT_H_
