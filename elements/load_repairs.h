#pragma once
// What the readers of a design file repaired instead of refusing the file (a
// stored value that is not a number, replaced by its default). Readers note
// each repair; the code that reads a whole file collects them with a
// LoadRepairs object that lives for the duration of the read, on the reading
// thread. Without a collector a note is dropped.

#include <string>
#include <utility>
#include <vector>

class LoadRepairs {
public:
    LoadRepairs() : previous_(Current()) { Current() = this; }
    ~LoadRepairs() { Current() = previous_; }
    LoadRepairs(const LoadRepairs&) = delete;
    LoadRepairs& operator=(const LoadRepairs&) = delete;

    static void Note(std::string text) {
        if (LoadRepairs* collector = Current()) collector->texts.push_back(std::move(text));
    }

    std::vector<std::string> texts;

private:
    static LoadRepairs*& Current() {
        static thread_local LoadRepairs* current = nullptr;
        return current;
    }
    LoadRepairs* previous_;
};
