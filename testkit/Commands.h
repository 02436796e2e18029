#pragma once

#include <functional>
#include <string>
#include <vector>

#include "document/Document.h"

namespace qmv::testkit {

// Stands in for the player who is asked a question by a command: answers
// it with answer and keeps every question in order. Passed where a command
// takes a Question.
struct Answers {
    std::function<bool()> answer = [] { return false; };
    std::vector<std::string> questions;

    operator Question() {
        return [this](const std::string& question) {
            questions.push_back(question);
            return answer();
        };
    }
};

// The message of what f throws, or "(no error)" when it throws nothing.
std::string Message(const std::function<void()>& f);

} // namespace qmv::testkit
