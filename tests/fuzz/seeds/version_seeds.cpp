// Version block seeds: the program's own block from its resource table, and
// blocks built by the same builder with and without each optional part.

#include <vector>

#include "platform/resources/resources.h"
#include "platform/resources/version_block.h"
#include "tests/fuzz/seeds/seeds.h"

namespace fuzzseeds {

void WriteVersionBlockSeeds(const CSeedFolder& folder)
{
    const std::span<const BYTE> own = FindResource(kVersionResourceId, kResourceTypeVersion);
    if (own.empty())
        Fail("the program has no version block");
    folder.Write("program", own);

    VersionBlockSpec spec;
    spec.fixed = MakeFixedFileInfo(1, 2, 3, 4);
    spec.translations = {{0x0407, 0x04E4}, {0x0409, 0x04B0}};
    spec.stringTableKey = u"040704e4";
    spec.strings = {{u"CompanyName", u"Firma"}, {u"ProductVersion", u"1.2.3"}, {u"Comments", u""}};
    folder.Write("two_translations", BuildVersionBlock(spec));

    VersionBlockSpec texts = spec;
    texts.translations.clear();
    texts.stringTableKey = u"040904E4";
    folder.Write("texts_only", BuildVersionBlock(texts));

    VersionBlockSpec fixedOnly;
    fixedOnly.fixed = MakeFixedFileInfo(0, 0, 0, 1);
    folder.Write("fixed_only", BuildVersionBlock(fixedOnly));
}

}  // namespace fuzzseeds
