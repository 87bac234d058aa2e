// A fresh folder per test, removed afterwards, with functions to lay down and
// read back raw bytes.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

// Creates a uniquely named folder under the system's temporary directory on construction and
// deletes it with its contents on destruction. Tests write input with Put, pass the returned path
// to the code they check, and read output back with Bytes.
class ScratchDir {
public:
    ScratchDir()
    {
        // Null when no test is running, hence the substitutes below.
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string("scratch-") + (info ? info->test_suite_name() : "x") + "-" +
                           (info ? info->name() : "y") + "-" + std::to_string(std::random_device{}());
        // Parameterised tests have names such as "Suite/0", and the slash would otherwise make
        // nested folders.
        for (char& c : name)
            if (c == '/')
                c = '_';
        m_path = std::filesystem::temp_directory_path() / name;
        std::filesystem::remove_all(m_path);
        std::filesystem::create_directories(m_path);
    }
    ~ScratchDir() { std::filesystem::remove_all(m_path); }

    std::string File(const std::string& name) const { return (m_path / name).string(); }

    // Replaces an existing file. A subfolder in name must already exist, as none is created here.
    std::string Put(const std::string& name, const std::vector<unsigned char>& bytes) const
    {
        std::string path = File(name);
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path;
    }

    std::string Put(const std::string& name, const std::string& text) const
    {
        return Put(name, std::vector<unsigned char>(text.begin(), text.end()));
    }

    // A file that cannot be opened gives an empty vector, just as an empty file does.
    static std::vector<unsigned char> Bytes(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

private:
    std::filesystem::path m_path;
};
