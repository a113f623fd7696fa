#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace orvante::tools {

// One option of a command line and, for an option that takes one, its value.
struct CommandLineOption {
  std::string_view name;
  std::optional<std::string_view> value;
};

// The option at args[i]. A long option's value may follow "=" ("--output=x"); a short option
// named in glued may carry its value glued on ("-j4"); otherwise an option that
// takes_value takes the next argument, and i moves past it. error says what is wrong when
// a value is missing or given to an option that takes none.
inline CommandLineOption ReadOption(std::span<const std::string_view> args, std::size_t& i,
                                    bool (*takes_value)(std::string_view), std::string& error,
                                    std::string_view glued = {}) {
  const std::string_view arg = args[i];
  CommandLineOption option{arg, std::nullopt};
  if (const auto equals = arg.find('='); arg.starts_with("--") && equals != arg.npos) {
    option.name = arg.substr(0, equals);
    option.value = arg.substr(equals + 1);
  } else if (!glued.empty() && arg.starts_with(glued) && arg.size() > glued.size()) {
    option.name = glued;
    option.value = arg.substr(glued.size());
  }
  const bool wants_value = takes_value(option.name);
  if (wants_value && !option.value) {
    if (i + 1 == args.size()) {
      error = "option " + std::string(option.name) + " needs a value";
    } else {
      option.value = args[++i];
    }
  } else if (!wants_value && option.value) {
    error = "option " + std::string(option.name) + " takes no value";
  }
  return option;
}

}  // namespace orvante::tools
