// The answer of a successful release install.
#pragma once

#include <string>

#include "pellora/common/json_strict.h"

namespace pellora::kiosk::updater {

// Both flags start as true, so whoever fills this in only has to set the version and the path.
struct StagedUpdate {
  bool staged = true;
  std::string version;
  std::string stagedPath;
  bool restartRequired = true;
};

// The keys come out in the order they are assigned here.
inline common::OrderedJson to_json(const StagedUpdate& s) {
  common::OrderedJson j = common::OrderedJson::object();
  j["staged"] = s.staged;
  j["version"] = s.version;
  j["stagedPath"] = s.stagedPath;
  j["restartRequired"] = s.restartRequired;
  return j;
}

}  // namespace pellora::kiosk::updater
