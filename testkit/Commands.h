#pragma once

#include <functional>
#include <string>
#include <vector>

#include "document/Document.h"
#include "testkit/Message.h"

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

} // namespace qmv::testkit
