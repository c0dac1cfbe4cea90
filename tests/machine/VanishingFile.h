#pragma once
#include <string>

// Removes the file at path right after the next fopen of it succeeds: that handle reads on,
// and every later open fails, as when the file is deleted between two passes over it.
void RemoveAfterNextOpen(const std::string& path);
