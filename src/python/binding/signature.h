/// Signature strings, such as "query_ann($self, query, k, n_probes=None)". One string is a
/// function's documentation, its only list of parameter names, and the source of its defaults.
#pragma once

#include <algorithm>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "python/binding/ref.h"

namespace tamsket::python {

/// A signature string as a template argument, so that the compiler can hold it to its function.
template <std::size_t kSize>
struct SignatureText {
  char characters[kSize]{};

  constexpr SignatureText(const char (&text)[kSize]) { std::copy_n(text, kSize, characters); }

  constexpr std::string_view view() const { return {characters, kSize - 1}; }
  constexpr std::string_view name() const { return view().substr(0, view().find('(')); }
  constexpr bool has_receiver() const { return std::ranges::count(view(), '$') > 0; }
  /// How many parameters there are, the receiver included.
  constexpr std::size_t arity() const {
    return view().ends_with("()") ? 0 : std::ranges::count(view(), ',') + 1;
  }
};

/// The arguments of one call, in either of the interpreter's two forms.
struct CallArguments {
  std::span<PyObject* const> positional;
  PyObject* keyword_names = nullptr;  ///< A tuple; the values follow the positional ones in memory.
  PyObject* keyword_dict = nullptr;
};

class Signature {
 public:
  struct Parameter {
    std::string name;
    Ref fallback;  ///< The default, or empty if the parameter is required.
  };

  /// `owner` is the name of the class, if there is one. A text that bears that same name is the
  /// constructor's. A default is None, True, False, a number or a string in double quotes.
  Signature(std::string_view owner, std::string_view text);

  const char* name() const { return name_.c_str(); }
  const char* doc() const { return doc_.c_str(); }
  /// The receiver is not counted.
  const Parameter& operator[](std::size_t index) const { return parameters_[index]; }

  /// Gives each parameter its argument or its default, or throws the `TypeError` for a mismatch.
  void bind(const CallArguments& arguments, std::span<Ref> bound) const;

 private:
  void bind_keyword(PyObject* keyword, PyObject* value, std::span<Ref> bound) const;
  void bind_defaults(std::span<Ref> bound) const;

  std::string name_;
  std::string doc_;
  std::string name_in_messages_;
  std::vector<Parameter> parameters_;
};

}  // namespace tamsket::python
