// A sheet's or an answer's file read whole into memory, and a report's
// file written whole.
#pragma once

#include <string>

// The bytes of the file at path. Raises CheckError "cannot read PATH" when
// it does not open or a read fails, at the first read or part way: a file
// read in part is never taken for a shorter one. Raises std::bad_alloc
// before the text would outgrow the memory left (platform/memory_limit.h),
// as a file without end (a device, a pipe) does.
std::string readWholeFile(const std::string& path);

// Makes the file at path hold text, whole. Raises CheckError "cannot write
// PATH" when it does not open or a write fails (a full device); the file
// is then removed, so that no part of a report is taken for the whole.
void writeWholeFile(const std::string& path, const std::string& text);
