#pragma once

namespace Quillory {

// The language of what the program writes to a terminal. Its windows speak
// Japanese whatever the environment says; a terminal speaks the person's
// locale: Japanese when it is Japanese, English otherwise.
enum class Language {
    Japanese,
    English,
};

} // namespace Quillory
