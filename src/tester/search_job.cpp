#include "tester/search_job.h"

#include <exception>
#include <new>

#include "platform/codepage.h"

namespace tester {

void TSearchJob::Run() {
    TRegexEngine& re = *engine;
    // Stop inside the engine as soon as the window abandons this search; the flag lives
    // in the job, so the engine must forget it before the job can go.
    struct AbortGuard {
        TRegexEngine& re;
        ~AbortGuard() { re.SetAbortFlag(nullptr); }
    } guard{re};
    re.SetAbortFlag(&abandoned);
    try {
        re.SetModifiers(modifiers);
        if (kind == Kind::First || kind == Kind::All) {
            subject =
                std::make_shared<TEngineText>(TEngineText::FromRaw(subjectRaw, kind == Kind::All));
        }
        re.SetExpression(expression->Bytes());
        if (kind != Kind::All) {
            // Compile now so that an error can point into the expression box.
            try {
                re.CompileExpression();
            } catch (const ERegexEngine& e) {
                if (e.ErrorPos > 0) compileErrorPos = e.ErrorPos;
                throw;
            }
        }
        if (kind == Kind::All) {
            subjectStored = true;
            bool more = re.Exec(subject->Bytes());
            while (more && !abandoned.load(std::memory_order_relaxed)) {
                marks.push_back(subject->BoxRange(re.MatchStart(0), re.MatchLength(0)));
                more = re.ExecNext();
            }
            found = !marks.empty();
            return;
        }
        if (kind == Kind::First) {
            subjectStored = true;
            found = re.Exec(subject->Bytes());
        } else {
            found = re.ExecNext();
        }
        if (found) {
            const int last = re.LastGroupIndex();
            for (int k = 0; k <= last; ++k) groups.push_back({re.MatchStart(k), re.MatchLength(k)});
        }
    } catch (const std::bad_alloc&) {
        failed = true;
        message = QStringLiteral("Nicht genügend Arbeitsspeicher für diese Suche.");
    } catch (const std::exception& e) {
        failed = true;
        message = platform::DecodeCp1252(e.what());
    }
}

}  // namespace tester
