"""Each Filter says what it does: the same summary and description that
ravix-cli shows."""
import subprocess

import pytest

import ravix

FILTERS = ravix.filters()


def test_filter_fields():
    assert ravix.Filter._fields == ("index", "name", "category", "tree_text", "summary", "description")
    assert len(FILTERS) == 39


@pytest.mark.parametrize("f", FILTERS, ids=[f.name for f in FILTERS])
def test_every_filter_carries_its_texts(f):
    assert isinstance(f.summary, str) and isinstance(f.description, str)
    assert f.summary and "\n" not in f.summary and len(f.summary) <= 80
    assert len(f.description) > len(f.summary) and "\n" not in f.description


def test_summaries_are_the_long_list(cli):
    listed = subprocess.run([cli, "list", "--long"], capture_output=True, text=True, check=True).stdout
    assert listed.splitlines() == [f"{f.index}\t{f.name}\t{f.category or '-'}\t{f.summary}" for f in FILTERS]


@pytest.mark.parametrize("f", FILTERS[::7] + [FILTERS[37], FILTERS[38]], ids=lambda f: f.name)
def test_descriptions_are_what_describe_prints(f, cli):
    shown = subprocess.run([cli, "describe", f.name], capture_output=True, text=True, check=True).stdout
    lines = shown.splitlines()
    assert lines[1] == f.summary
    assert " ".join(lines[4:]) == f.description


def test_texts_are_plain_english_for_the_german_names():
    by_name = {f.name: f for f in FILTERS}
    assert "my edge finder" in by_name["MyKantenFinder"].description
    assert "contrast" in by_name["Kontrast++"].description
    assert "Gaussian filter" in by_name["Gaußfilter"].description
    assert "runs nothing" in by_name["RegionGrow"].summary.lower()
