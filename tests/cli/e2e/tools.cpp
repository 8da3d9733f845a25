/*
 * Runs outside programs through the shell and turns their text output into values that a test can
 * compare. Shell is the base: the probing functions hand what ffprobe prints to Fields, which
 * makes a map of it, while Psnr searches ffmpeg's log for one number. A command that cannot start
 * or ends with a non-zero status becomes a std::runtime_error, so the callers look at no status
 * themselves. Paths go between single quotes, so they must not contain one.
 */
#include "tools.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <stdexcept>

namespace e2e {

bool HaveTool(const std::string& name) {
  return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

std::string Shell(const std::string& command) {
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) throw std::runtime_error("cannot run " + command);
  std::string out;
  char block[4096];
  size_t got;
  while ((got = std::fread(block, 1, sizeof block, pipe)) > 0) out.append(block, got);
  // The loop above has read to the end by now, so the command is not stuck on a full pipe while
  // pclose waits for it.
  if (pclose(pipe) != 0) throw std::runtime_error("failed: " + command);
  return out;
}

namespace {

std::map<std::string, std::string> Fields(const std::string& text) {
  std::istringstream lines(text);
  std::map<std::string, std::string> fields;
  std::string line;
  while (std::getline(lines, line)) {
    const size_t equals = line.find('=');
    // Only the first '=' splits, so a value may contain more of them; a repeated key keeps its
    // last value.
    if (equals != std::string::npos) fields[line.substr(0, equals)] = line.substr(equals + 1);
  }
  return fields;
}

}  // namespace

std::map<std::string, std::string> ProbeStream(const std::string& path) {
  return Fields(
      Shell("ffprobe -v error -count_frames -select_streams v:0 -show_entries "
            "stream=width,height,r_frame_rate,nb_read_frames,field_order,pix_fmt,sample_aspect_ratio "
            "-of default=nw=1 '" +
            path + "'"));
}

std::map<std::string, std::string> Probe(const std::string& path, const std::string& stream,
                                         const std::string& entries) {
  const std::string select = stream == "format" ? "" : "-select_streams " + stream + ":0 ";
  const std::string kind = stream == "format" ? "format=" : "stream=";
  return Fields(Shell("ffprobe -v error -count_frames " + select + "-show_entries " + kind + entries +
                      " -of default=nw=1 '" + path + "'"));
}

double Psnr(const std::string& video, const std::string& reference) {
  // ffmpeg writes its log to standard error, hence the 2>&1.
  const std::string log =
      Shell("ffmpeg -nostdin -i '" + video + "' -i '" + reference + "' -lavfi psnr -f null - 2>&1");
  const size_t at = log.rfind("average:");
  if (at == std::string::npos) throw std::runtime_error("no PSNR from ffmpeg: " + log);
  // The 8 skips "average:" itself; for identical videos ffmpeg prints "inf", which strtod reads as
  // infinity.
  return std::strtod(log.c_str() + at + 8, nullptr);
}

}  // namespace e2e
