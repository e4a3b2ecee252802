// A sheet's or an answer's file read whole into memory.
#pragma once

#include <string>

// The bytes of the file at path. Raises CheckError "cannot read PATH" when
// it does not open or a read fails, at the first read or part way: a file
// read in part is never taken for a shorter one. Raises std::bad_alloc
// before the text would outgrow the memory left (platform/memory_limit.h),
// as a file without end (a device, a pipe) does.
std::string readWholeFile(const std::string& path);
