// The media tools that check the stream from outside: ffprobe, ffmpeg and
// mpeg2enc, when they are installed (Linux).
#ifndef DRAVIK_TESTS_CLI_E2E_TOOLS_H
#define DRAVIK_TESTS_CLI_E2E_TOOLS_H

#include <map>
#include <string>

namespace e2e {

bool HaveTool(const std::string& name);

// Runs a shell command; returns its standard output, or throws when it fails.
std::string Shell(const std::string& command);

// ffprobe's key=value lines for the first video stream (frames counted).
std::map<std::string, std::string> ProbeStream(const std::string& path);

// ffprobe's key=value lines for the first stream of a kind ("v" or "a") of
// a file, or for the file as a whole with stream "format".
std::map<std::string, std::string> Probe(const std::string& path, const std::string& stream,
                                         const std::string& entries);

// The mean PSNR (all planes) of a video against a reference, as ffmpeg
// measures it.
double Psnr(const std::string& video, const std::string& reference);

}  // namespace e2e

#endif
