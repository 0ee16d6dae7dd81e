// The folder and the name of a path, as the program's messages and files
// use them.
#pragma once

#include <string>

namespace lemtaro {

/// The folder holding `path`: "." when it names none ("take.wav").
std::string folder_of(const std::string& path);

/// The last part of `path`, its file name.
std::string file_name_of(const std::string& path);

}  // namespace lemtaro
