#include "python/binding/signature.h"

#include "python/binding/convert.h"

namespace tamsket::python {
namespace {

Ref parse_literal(std::string_view text) {
  if (text == "None") return Ref::none();
  if (text == "True" || text == "False") return to_python(text == "True");
  if (text.starts_with('"')) return to_python(text.substr(1, text.size() - 2));
  const bool is_float = text.find_first_of(".e") != std::string_view::npos;
  return Ref::steal((is_float ? PyNumber_Float : PyNumber_Long)(to_python(text).get()));
}

Signature::Parameter parse_parameter(std::string_view text) {
  const std::size_t equals = text.find('=');
  if (equals == std::string_view::npos) return {.name = std::string(text), .fallback = {}};
  return {.name = std::string(text.substr(0, equals)),
          .fallback = parse_literal(text.substr(equals + 1))};
}

std::string_view plural_s(std::size_t count) { return count == 1 ? "" : "s"; }

}  // namespace

Signature::Signature(std::string_view owner, std::string_view text)
    : name_(text.substr(0, text.find('('))), doc_(std::string(text) + "\n--\n\n") {
  name_in_messages_ = owner.empty()
                          ? name_ + "()"
                          : format_text("{}.{}()", owner, name_ == owner ? "__new__" : name_);
  for (std::size_t begin = name_.size() + 1; begin < text.size() - 1;) {
    const std::size_t end = text.find_first_of(",)", begin);
    const std::string_view parameter = text.substr(begin, end - begin);
    if (parameter != "$self") parameters_.push_back(parse_parameter(parameter));
    begin = end + std::string_view(", ").size();
  }
}

void Signature::bind(const CallArguments& arguments, std::span<Ref> bound) const {
  const auto& [positional, keyword_names, keyword_dict] = arguments;
  if (positional.size() > bound.size()) {
    fail(ErrorKind::Type, "{} takes at most {} positional argument{} ({} given)", name_in_messages_,
         bound.size(), plural_s(bound.size()), positional.size());
  }
  std::ranges::transform(positional, bound.begin(), Ref::borrow);

  if (keyword_names != nullptr) {
    PyObject* const* const values = positional.data() + positional.size();
    for (Py_ssize_t i = 0; i < PyTuple_GET_SIZE(keyword_names); ++i) {
      bind_keyword(PyTuple_GET_ITEM(keyword_names, i), values[i], bound);
    }
  }
  if (keyword_dict != nullptr) {
    PyObject* keyword = nullptr;
    PyObject* value = nullptr;
    for (Py_ssize_t position = 0; PyDict_Next(keyword_dict, &position, &keyword, &value) != 0;) {
      bind_keyword(keyword, value, bound);
    }
  }
  bind_defaults(bound);
}

void Signature::bind_keyword(PyObject* keyword, PyObject* value, std::span<Ref> bound) const {
  const auto name = from_python<std::string>(keyword);
  const auto parameter = std::ranges::find(parameters_, name, &Parameter::name);
  check_type(parameter != parameters_.end(), "{} got an unexpected keyword argument '{}'",
             name_in_messages_, name);
  Ref& slot = bound[parameter - parameters_.begin()];
  check_type(!slot, "{} got multiple values for argument '{}'", name_in_messages_, name);
  slot = Ref::borrow(value);
}

void Signature::bind_defaults(std::span<Ref> bound) const {
  std::string missing;
  std::size_t count = 0;
  for (std::size_t i = 0; i < bound.size(); ++i) {
    if (!bound[i]) bound[i] = parameters_[i].fallback;
    if (!bound[i]) missing += format_text(count++ == 0 ? "'{}'" : ", '{}'", parameters_[i].name);
  }
  check_type(count == 0, "{} missing {} required positional argument{}: {}", name_in_messages_,
             count, plural_s(count), missing);
}

}  // namespace tamsket::python
