"""The module explains itself: every public name of ravix and ravix.dask has
a docstring with its arguments, return value, errors and an example, the
examples run, and the stubs beside the module name the same functions with
the same parameters. Names are found, not listed, so a new function without
a docstring or a stub fails here."""
import ast
import doctest
import inspect
import os
import shutil

import pytest

import ravix
import ravix.dask

STUBS = os.path.join(os.path.dirname(ravix.__file__), "ravix-stubs")
MODULES = {"ravix": (ravix, "__init__.pyi"), "ravix.dask": (ravix.dask, "dask.pyi")}
# What the stubs import for their types; not names of the module.
STUB_ONLY = {"os", "numpy", "dask", "NamedTuple", "Sequence", "Union"}


def public(module):
    names = getattr(module, "__all__", None) or [n for n in dir(module) if not n.startswith("_")]
    found = {}
    for name in names:
        value = getattr(module, name)
        if inspect.ismodule(value) or getattr(value, "__module__", None) not in (None, module.__name__, "ravix"):
            continue  # numpy, the submodule itself
        found[name] = value
    return found


def functions(module):
    return {n: v for n, v in public(module).items() if callable(v) and not inspect.isclass(v)}


def stub_tree(file):
    path = os.path.join(STUBS, file)
    assert os.path.isfile(path), f"no stub {path}"
    return ast.parse(open(path, encoding="utf-8").read(), path)


def stub_names(tree):
    names = {}
    for node in tree.body:
        if isinstance(node, (ast.FunctionDef, ast.ClassDef)):
            names[node.name] = node
        elif isinstance(node, ast.AnnAssign):
            names[node.target.id] = node
    return {n: v for n, v in names.items() if not n.startswith("_") or n == "__version__"}


def every_callable():
    return [(m, n) for m, (module, _) in MODULES.items() for n in sorted(functions(module))] + [("ravix", "Filter")]


def test_the_names_are_found():
    print("ravix:", sorted(public(ravix)), "ravix.dask:", sorted(public(ravix.dask)))
    assert {"apply", "run_script", "load", "save", "Filter"} <= set(public(ravix))
    assert "apply" in functions(ravix.dask)


@pytest.mark.parametrize("module_name", sorted(MODULES))
def test_module_docstring_names_its_functions(module_name):
    module = MODULES[module_name][0]
    doc = inspect.getdoc(module)
    assert doc and len(doc.split()) > 5, module_name
    for name in public(module):
        assert name in doc, f"{module_name}'s docstring does not mention {name}"


@pytest.mark.parametrize("module_name,name", every_callable())
def test_docstring_has_every_part(module_name, name):
    value = getattr(MODULES[module_name][0], name)
    doc = inspect.getdoc(value) or ""
    parts = ["Example:", ">>> "]
    if not inspect.isclass(value):
        parts += ["Returns:", "Raises:"]
        if inspect.signature(value).parameters:
            parts.append("Args:")
            for param in inspect.signature(value).parameters:
                assert f"    {param}:" in doc, f"{module_name}.{name}: argument {param} not described"
    for part in parts:
        assert part in doc, f"{module_name}.{name}: no {part!r} in its docstring"
    if inspect.isclass(value) and hasattr(value, "_fields"):
        for field in value._fields:
            assert not getattr(value, field).__doc__.startswith("Alias for field"), f"{name}.{field}"


@pytest.fixture
def samples(tmp_path, monkeypatch):
    source = os.environ.get("RAVIX_SAMPLES")
    assert source and os.path.isdir(source), "RAVIX_SAMPLES must name the sample pictures"
    shutil.copytree(source, tmp_path, dirs_exist_ok=True)
    monkeypatch.chdir(tmp_path)


@pytest.mark.parametrize("module_name,name", every_callable() + [(m, None) for m in sorted(MODULES)])
def test_examples_run(module_name, name, samples):
    module = MODULES[module_name][0]
    value = module if name is None else getattr(module, name)
    doc = inspect.getdoc(value)
    test = doctest.DocTestParser().get_doctest(doc, {}, f"{module_name}.{name}", None, 0)
    if name is None and not test.examples:
        return  # a module's docstring need not show one
    assert test.examples, f"{module_name}.{name}: no example"
    runner = doctest.DocTestRunner(optionflags=doctest.ELLIPSIS)
    runner.run(test)
    assert runner.failures == 0, f"{module_name}.{name}: its example fails"


@pytest.mark.parametrize("module_name", sorted(MODULES))
def test_stubs_name_the_module(module_name):
    module, file = MODULES[module_name]
    stubbed = set(stub_names(stub_tree(file))) - STUB_ONLY
    found = set(public(module)) | ({"__version__"} if hasattr(module, "__version__") else set())
    assert stubbed == found, f"only in the stub: {stubbed - found}; only in the module: {found - stubbed}"


@pytest.mark.parametrize("module_name,name", [(m, n) for m, n in every_callable() if n != "Filter"])
def test_stub_parameters_match(module_name, name):
    module, file = MODULES[module_name]
    node = stub_names(stub_tree(file))[name]
    assert isinstance(node, ast.FunctionDef), name
    stub = [(a.arg, ast.literal_eval(d) if d is not None else inspect.Parameter.empty)
            for a, d in zip(node.args.args, [None] * (len(node.args.args) - len(node.args.defaults)) + node.args.defaults)]
    actual = [(p.name, p.default) for p in inspect.signature(getattr(module, name)).parameters.values()]
    assert stub == actual, f"{module_name}.{name}: stub {stub}, module {actual}"
    assert node.returns is not None, f"{module_name}.{name}: the stub gives no return type"
    assert all(a.annotation is not None for a in node.args.args), f"{module_name}.{name}: an argument without a type"


def test_filter_stub_has_the_fields():
    node = stub_names(stub_tree("__init__.pyi"))["Filter"]
    fields = [n.target.id for n in node.body if isinstance(n, ast.AnnAssign)]
    assert tuple(fields) == ravix.Filter._fields


def test_help_shows_the_signature():
    text = __import__("pydoc").render_doc(ravix.apply, renderer=__import__("pydoc").plaintext)
    assert "apply(array, filter, times=1, out=None, region=None)" in text
    assert "Returns:" in text
