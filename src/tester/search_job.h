// One search of the tester window, run on a worker thread so that a pathological expression
// or a huge input never freezes the window. The job owns copies of everything it reads; the
// window reads the results only after the worker has ended.
#pragma once

#include <QString>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "regex/regex_engine.h"
#include "tester/engine_text.h"

namespace tester {

struct TSearchJob {
    enum class Kind { First, Next, All };

    // Input.
    Kind kind = Kind::First;
    std::shared_ptr<TRegexEngine> engine;
    std::shared_ptr<const TEngineText> expression;  // the expression box's text
    uint32_t modifiers = TRegexEngine::DefaultModifiers;
    QString subjectRaw;                          // First and All: the input box's raw text
    std::shared_ptr<const TEngineText> subject;  // Next: the text of the last Exec

    // Result.
    bool found = false;
    bool subjectStored = false;  // Exec ran, so the engine now holds `subject`
    struct Group {
        int start = -1;
        int length = -1;
    };
    std::vector<Group> groups;               // 0..LastGroupIndex of the match
    std::vector<std::pair<int, int>> marks;  // All: box start and length of every match
    bool failed = false;
    QString message;
    int compileErrorPos = 0;  // > 0: the expression's compile error, 0-based offset

    std::atomic<bool> abandoned{false};

    // Runs on the worker thread.
    void Run();
};

}  // namespace tester
