#pragma once

#include <string>
#include <vector>

namespace base {
class CommandLine;
}

namespace orvhubtool {

// "usage-upload [--print]".
bool isUsageUploadCommand(const std::vector<std::string>& words);
// Reads the usage waiting in the Hub store and uploads it as a sync does
// (the information file's "USAGE_UPLOAD_PASSPHRASE" encrypts it); with
// --print the document first, unencrypted, on one line. Then the Hub's
// reply. The rows stay: clearing them is the sync's. 0 the Hub accepted it,
// 1 it was not sent or not accepted.
int runUsageUploadCommand(const base::CommandLine& args);

}  // namespace orvhubtool
