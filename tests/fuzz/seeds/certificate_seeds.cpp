// Signed program seeds: the minimal program of the signature tests, unsigned
// and signed with a throwaway certificate by the signing tool, as the tests
// sign it (tools/install-deps installs the tools).

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/fuzz/seeds/seeds.h"
#include "tests/support/minimal_pe.h"

namespace fuzzseeds {

namespace {

bool Run(const std::filesystem::path& folder, const std::string& command)
{
    // The command runs in the work folder with all its output thrown away; only an exit status of
    // zero counts as success.
    const std::string line = "cd '" + folder.string() + "' && " + command + " >/dev/null 2>&1";
    return std::system(line.c_str()) == 0;
}

}  // namespace

void WriteCertificateSeeds(const CSeedFolder& folder)
{
    folder.Write("unsigned.exe", testsupport::MinimalPe());

    char pattern[] = "/tmp/vantyra-fuzz-sign-XXXXXX";
    // mkdtemp replaces the X's in place, so the pattern then holds the created folder's name.
    if (!::mkdtemp(pattern))
        Fail("no temporary folder for signing");
    const std::filesystem::path work = pattern;
    const std::string program = folder.Path("unsigned.exe").string();
    // The steps are joined with &&, so a failed key or certificate step skips the signing that
    // needs it.
    const bool signedAll =
        Run(work, "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj '/CN=Vantyra Fuzz Publisher/O=Fuzz Org' "
                  "-keyout key.pem -out cert.pem") &&
        Run(work, "osslsigncode sign -certs cert.pem -key key.pem -h sha256 -n 'Fuzz Program' "
                  "-i https://example.test/more -in '" + program + "' -out sha256.exe") &&
        Run(work, "osslsigncode sign -certs cert.pem -key key.pem -h sha1 -in '" + program + "' -out sha1.exe");
    for (const char* name : {"sha256.exe", "sha1.exe"}) {
        std::ifstream in(work / name, std::ios::binary);
        // A signed copy is kept only if its file was made, so a partial failure still leaves the
        // copies that did succeed.
        if (in)
            folder.Write(name, std::vector<BYTE>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
    }
    std::error_code error;
    // The error code keeps a failed removal from throwing, and the folder is removed before a
    // signing failure is reported.
    std::filesystem::remove_all(work, error);
    if (!signedAll)
        Fail("openssl or osslsigncode could not sign the seed program");
}

}  // namespace fuzzseeds
