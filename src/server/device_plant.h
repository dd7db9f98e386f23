// The plant in use on this device: the device note that keeps it per shared
// ZARN folder, the tracking around every request, and the gate that sends the
// screens back to Home when another device changed it.
#ifndef ZARN_SERVER_DEVICE_PLANT_H_
#define ZARN_SERVER_DEVICE_PLANT_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/error.h"
#include "server/app.h"

namespace zarn::server {

// Runs before (before true) and after every request: a change of the plant in
// use drops the open work, marks the session stale (before a request, when a
// plant was in use and the user is logged in), and notes the plant for this
// device when the data is shared.
void followPlant(App& app, bool before);

// Absent unless the session is stale and the route ("METHOD /path") is not
// one of those that still run then; else the plant-changed refusal.
Status plantGate(App& app, std::string_view route);

// The message that the plant in use was changed on another device.
std::string plantChangedText(const App& app);

// At start and after another data file was opened: selects the plant this
// device noted for the shared ZARN folder, when it still exists.
void useDevicePlant(App& app);

// After another device's data was read: select this device's plant again.
void keepOwnPlant(App& app, std::int64_t n, const std::string& id);

// Refuses a saved ration of another plant than the plant in use.
Status checkPlantFile(const App& app, const std::string& path);

// The device note: per shared ZARN folder, the plant this device uses.
struct DevicePlant {
  std::int64_t Plant = 0;
  std::string ID;
  std::string Name;
};
struct DeviceNote {
  std::vector<std::pair<std::string, DevicePlant>> Plants;  // key: the cleaned ZARN folder
};
std::string deviceNotePath(const App& app);
DeviceNote readDeviceNote(const App& app);
std::string noteKey(const App& app);
std::optional<DevicePlant> noteFor(const App& app, const DeviceNote& note);
void notePlant(App& app, std::int64_t n, const std::string& id);

}  // namespace zarn::server

#endif  // ZARN_SERVER_DEVICE_PLANT_H_
