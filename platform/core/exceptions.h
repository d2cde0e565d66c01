#pragma once
// The class library's exceptions: the only exceptions the program throws
// besides the command-line parser's own.

#include <stdexcept>

class CException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class CInvalidArgException : public CException {
public:
    CInvalidArgException() : CException("invalid argument") {}
};

class CMemoryException : public CException {
public:
    CMemoryException() : CException("out of memory") {}
};

// Raised for truncated or malformed archived data, and for archive misuse.
class CArchiveException : public CException {
public:
    enum Cause { none, generic, readOnly, endOfFile, writeOnly, badIndex, badClass, badSchema };
    explicit CArchiveException(Cause cause, const char* what = "archive error")
        : CException(what), m_cause(cause) {}
    Cause m_cause;
};
