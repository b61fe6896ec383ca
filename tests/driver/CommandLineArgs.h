#pragma once

#include <string>
#include <vector>

// Command lines for the driver's tests.

// An argument vector as main receives it: program name first, null at the end.
class Argv {
public:
    explicit Argv(const std::vector<std::string>& args)
        : m_storage(args)
    {
        m_storage.insert(m_storage.begin(), "PellixAnimationConsole");
        for (auto& arg : m_storage)
            m_pointers.push_back(arg.data());
        m_pointers.push_back(nullptr);
    }
    int argc() const { return static_cast<int>(m_storage.size()); }
    char** argv() { return m_pointers.data(); }

private:
    std::vector<std::string> m_storage;
    std::vector<char*> m_pointers;
};

// Working folder, image folder and output file of a typical job.
inline const std::vector<std::string> kBase = {"/data/work", "/data/in", "/data/out/anim.gif"};

// kBase followed by the options.
inline std::vector<std::string> WithOptions(std::vector<std::string> options)
{
    std::vector<std::string> args = kBase;
    args.insert(args.end(), options.begin(), options.end());
    return args;
}
