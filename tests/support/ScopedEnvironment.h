// SPDX-License-Identifier: MIT
#pragma once
#include <cstdlib>
#include <string>

namespace kw::test {

// Sets (or with a null value removes) an environment variable for one scope.
class ScopedEnvironment {
   public:
    ScopedEnvironment(const char* name, const char* value) : name_(name) {
        // Copied before the change below, since setenv or unsetenv may invalidate the pointer
        // getenv returned.
        if (const char* old = std::getenv(name)) {
            previous_ = old;
            hadValue_ = true;
        }
        if (value != nullptr) {
            ::setenv(name, value, 1);
        } else {
            ::unsetenv(name);
        }
    }
    ScopedEnvironment(const char* name, const std::string& value) : ScopedEnvironment(name, value.c_str()) {}
    ~ScopedEnvironment() {
        if (hadValue_) {
            ::setenv(name_, previous_.c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }
    // A copy would restore the variable a second time.
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

   private:
    // Only the pointer is kept, so the name must outlive this object: the destructor reads it.
    const char* name_;
    std::string previous_;
    // Tells a variable that was set but empty from one that was not set.
    bool hadValue_ = false;
};

}  // namespace kw::test
