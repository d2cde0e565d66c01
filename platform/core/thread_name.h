#pragma once
// Names the calling thread, so that debuggers, `top -H` and crash reports
// tell the program's threads apart. Every thread the program starts names
// itself first thing; the README's layout lists them with their owners.
// Thread-safe.

// Names longer than 15 characters are cut (the system's limit).
void SetCurrentThreadName(const char* name);
