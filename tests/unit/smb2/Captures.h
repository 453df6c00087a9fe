#pragma once
// Sessions captured from Samba 4.17 (the lab's PC1, and our own test servers of every
// dialect with signing mandatory): the frames each way, and what the logon drew by chance.
// The passwords are those of throwaway test servers.
#include "platform/posix/smb2/ByteCodec.h"
#include "platform/posix/smb2/NtlmLogon.h"

#include <string>
#include <vector>

struct CapturedFrame {
    bool sent = false; // by the client
    platform::smb2::Bytes bytes;
};

struct CapturedSession {
    std::string name;
    std::vector<CapturedFrame> frames;
    platform::smb2::Credentials credentials;
    platform::smb2::LogonRandomness randomness;
};

CapturedSession loadCapture(const std::string& name);

// Every captured session's name.
std::vector<std::string> captureNames();
